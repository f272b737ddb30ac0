/*
 * Moves a layer by a share of the main camera's travel since the first Follow that found a camera.
 */
#include "platform/render/Parallax.h"

#include <cmath>

#include "platform/core/Transform.h"
#include "platform/data/FieldVisitor.h"
#include "platform/render/Camera.h"

namespace Engine {

void Parallax::Reflect(FieldVisitor& v) {
    v.Field("follow", follow);
    v.Field("wrapWidth", wrapWidth);
    if (v.IsReading() && wrapWidth < 0) throw SceneFault("Parallax.wrapWidth must be 0 or above");
}

void Parallax::Start() {
    Follow();
}

void Parallax::LateUpdate() {
    Follow();
}

void Parallax::Follow() {
    Camera* cam = Camera::Main();
    if (!cam) return;
    const Vector3 c = cam->transform().position();
    if (!anchored_) {
        // The layer sits where the scene put it as seen from the camera's first position.
        origin_ = transform().position();
        cameraOrigin_ = {c.x, c.y};
        anchored_ = true;
    }
    // Starts from the stored origin each time, so rounding errors do not build up.
    Vector3 p = origin_;
    p.x += (c.x - cameraOrigin_.x) * follow;
    p.y += (c.y - cameraOrigin_.y) * follow;
    // Rounds to the nearest whole width: camera 260, layer 0 and width 100 move the layer to 300.
    if (wrapWidth > 0) p.x += std::floor((c.x - p.x) / wrapWidth + 0.5f) * wrapWidth;
    transform().SetPosition(p);
}

}  // namespace Engine
