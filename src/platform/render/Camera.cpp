#include "platform/render/Camera.h"

#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/data/FieldVisitor.h"
#include "platform/render/CanvasSize.h"

namespace Engine {

namespace {
void CollectCameras(GameObject& go, std::vector<Camera*>& out) {
    if (!go.activeSelf()) return;
    for (const auto& c : go.Components())
        if (auto* cam = dynamic_cast<Camera*>(c.get()); cam && cam->Enabled() && !cam->IsDestroyRequested())
            out.push_back(cam);
    for (Transform* child : go.transform().Children())
        CollectCameras(child->gameObject(), out);
}
}  // namespace

void Camera::Reflect(FieldVisitor& v) {
    v.Field("orthographicSize", orthographicSize);
    v.Field("backgroundColor", backgroundColor);
    if (v.IsReading() && !(orthographicSize > 0))
        throw SceneFault("Camera.orthographicSize must be greater than 0, not " +
                         std::to_string(orthographicSize));
}

Camera* Camera::Main() {
    if (!World::HasCurrent()) return nullptr;
    std::vector<Camera*> cameras;
    for (const auto& scene : World::Current().Scenes())
        for (GameObject* root : scene->Roots())
            CollectCameras(*root, cameras);
    for (Camera* cam : cameras)
        if (cam->gameObject().CompareTag("MainCamera")) return cam;
    return cameras.empty() ? nullptr : cameras.front();
}

float Camera::PixelsPerUnit() const {
    return orthographicSize > 0 ? kReferenceHeight / (2 * orthographicSize) : kReferenceHeight / 10.8f;
}

Affine2D Camera::WorldToScreenMatrix() const {
    const Vector3 eye = transform().position();
    const float ppu = PixelsPerUnit();
    // The view is as high as the reference screen and as wide as the canvas: a wide screen shows more.
    return Affine2D{
        ppu, 0, 0, ppu, CanvasSize::Width() / 2 - eye.x * ppu, kReferenceHeight / 2 - eye.y * ppu};
}

Vector2 Camera::WorldToScreenPoint(Vector3 world) const {
    return WorldToScreenMatrix().Apply({world.x, world.y});
}

Vector3 Camera::ScreenToWorldPoint(Vector2 screen) const {
    const Vector2 p = WorldToScreenMatrix().Inverse().Apply(screen);
    return {p.x, p.y, 0};
}

}  // namespace Engine
