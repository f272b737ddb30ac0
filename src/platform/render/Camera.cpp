#include "platform/render/Camera.h"

#include <algorithm>
#include <cstring>
#include <string>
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

}  // namespace

Camera::MainAnswer Camera::kept_;

void ForgetCamera(Camera* cam) {
    auto& list = EnabledCameras();
    list.erase(std::remove(list.begin(), list.end(), cam), list.end());
    ++Camera::camerasVersion_;
}

namespace {
// Numbers for the views of all cameras, so that a camera made where a destroyed one lay never
// repeats a number a reader kept. Only their difference matters: no reset.
std::uint64_t NewViewVersion() {
    static std::uint64_t last = 0;
    return ++last;
}

template <class T>
bool SameBits(const T& x, const T& y) {
    return std::memcmp(&x, &y, sizeof x) == 0;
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

Camera* Camera::FindMain() {
    if (!World::HasCurrent()) return nullptr;
    const World& world = World::Current();
    // The answer changes only with the list of enabled cameras, a tag, a scene or the World, or with a
    // destroy requested of the camera it names (one requested of another camera leaves the first
    // tagged, or the first, what it was): Main keeps it until then.
    Camera* first = nullptr;
    Camera* tagged = nullptr;
    for (Camera* cam : EnabledCameras()) {
        if (cam->IsDestroyRequested() || !InWorld(*cam, world)) continue;
        static const std::string mainTag = "MainCamera";
        if (cam->gameObject().CompareTag(mainTag)) {
            tagged = cam;
            break;
        }
        if (!first) first = cam;
    }
    kept_ = {tagged ? tagged : first, &world, camerasVersion_, GameObject::PlaceVersion(), true};
    return kept_.camera;
}

Camera::~Camera() {
    ForgetCamera(this);
}

void Camera::OnEnable() {
    if (!watching_) {
        moved_.Start(transform());
        moved_.stale = true;
        watching_ = true;
    }
    ForgetCamera(this);
    EnabledCameras().push_back(this);
    ++camerasVersion_;
}

void Camera::OnDisable() {
    ForgetCamera(this);
}

void Camera::OnDestroy() {
    ForgetCamera(this);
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

std::uint64_t Camera::ViewVersion() const {
    const float width = CanvasSize::Width();
    if (!moved_.stale && SameBits(orthographicSize, viewSize_) && SameBits(width, viewWidth_))
        return viewVersion_;
    // Lowered before the read, which leaves the pose remembered so that the next move raises it.
    if (watching_) moved_.stale = false;
    viewSize_ = orthographicSize;
    viewWidth_ = width;
    const Affine2D view = WorldToScreenMatrix();
    if (!SameBits(view, view_)) {
        view_ = view;
        viewVersion_ = NewViewVersion();
    }
    return viewVersion_;
}

Vector2 Camera::WorldToScreenPoint(Vector3 world) const {
    return WorldToScreenMatrix().Apply({world.x, world.y});
}

Vector3 Camera::ScreenToWorldPoint(Vector2 screen) const {
    const Vector2 p = WorldToScreenMatrix().Inverse().Apply(screen);
    return {p.x, p.y, 0};
}

}  // namespace Engine
