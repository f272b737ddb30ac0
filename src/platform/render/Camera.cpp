#include "platform/render/Camera.h"

#include <algorithm>
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/data/FieldVisitor.h"
#include "platform/render/CanvasSize.h"

namespace Engine {

namespace {
// The cameras that are enabled on active objects, of every World alive. Each camera takes itself out
// when disabled or destroyed, so the list holds nothing past its cameras and needs no reset.
std::vector<Camera*>& EnabledCameras() {
    static std::vector<Camera*> cameras;
    return cameras;
}

void Forget(Camera* cam) {
    auto& list = EnabledCameras();
    list.erase(std::remove(list.begin(), list.end(), cam), list.end());
}

bool InWorld(const Camera& cam, const World& world) {
    const Scene* scene = cam.gameObject().scene();
    for (const auto& s : world.Scenes())
        if (s.get() == scene) return true;
    return false;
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
    const World& world = World::Current();
    Camera* first = nullptr;
    for (Camera* cam : EnabledCameras()) {
        if (cam->IsDestroyRequested() || !InWorld(*cam, world)) continue;
        if (cam->gameObject().CompareTag("MainCamera")) return cam;
        if (!first) first = cam;
    }
    return first;
}

Camera::~Camera() {
    Forget(this);
}

void Camera::OnEnable() {
    Forget(this);
    EnabledCameras().push_back(this);
}

void Camera::OnDisable() {
    Forget(this);
}

void Camera::OnDestroy() {
    Forget(this);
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
