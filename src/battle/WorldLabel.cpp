#include "battle/WorldLabel.h"

#include <cstring>

#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/render/Camera.h"

namespace Game {

namespace {
bool SameBits(const Engine::Affine2D& x, const Engine::Affine2D& y) {
    return std::memcmp(&x, &y, sizeof x) == 0;
}
}  // namespace

void WorldLabel::Place() {
    if (const Engine::Camera* cam = Engine::Camera::Main()) PlaceIn(cam->WorldToScreenMatrix());
}

void WorldLabel::PlaceIn(const Engine::Affine2D& view) {
    view_ = view;
    Engine::Transform& point = *anchor;
    anchorSeen_ = &point;
    anchorVersion_ = point.WorldVersion();
    anchorAbove_ = transform().IsChildOf(&point);
    const Engine::Vector3 spot = point.position();
    // A canvas element's world position is in reference pixels.
    const Engine::Vector2 at = view_.Apply({spot.x, spot.y});
    transform().SetPosition({at.x, at.y, 0});
    Settle();
}

void WorldLabel::Settle() {
    ownVersion_ = transform().WorldVersion();
}

bool WorldLabel::LeftInPlace() const {
    return leftInFrame_ == Engine::Time::frameCount();
}

void WorldLabel::LateUpdate() {
    const Engine::Camera* cam = Engine::Camera::Main();
    if (!cam) return;
    const Engine::Affine2D view = cam->WorldToScreenMatrix();
    const Engine::Transform& point = *anchor;
    // A point above the label in the tree moves the label with it: the label's own number tells.
    if (SameBits(view, view_) && &point == anchorSeen_ &&
        (anchorAbove_ || point.WorldVersion() == anchorVersion_) &&
        transform().WorldVersion() == ownVersion_) {
        leftInFrame_ = Engine::Time::frameCount();
        return;
    }
    PlaceIn(view);
}

}  // namespace Game
