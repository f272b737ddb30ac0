#include "battle/WorldLabel.h"

#include <cstring>

#include "battle/StackedLabel.h"
#include "platform/core/GameObject.h"
#include "platform/render/Camera.h"

namespace Game {

namespace {
template <class T>
bool SameBits(const T& x, const T& y) {
    return std::memcmp(&x, &y, sizeof x) == 0;
}
}  // namespace

void WorldLabel::SetStack(StackedLabel& stack) {
    stack_ = &stack;
}

void WorldLabel::Place() {
    if (const Engine::Camera* cam = Engine::Camera::Main()) PlaceIn(*cam, Lift());
}

// No lane (or the lowest) lifts nothing; the label is then not touched a second time.
float WorldLabel::Lift() const {
    const StackedLabel* stack = stack_.Get();
    return stack && stack->Lane() > 0 ? stack->lineHeight * static_cast<float>(stack->Lane()) : 0.0f;
}

void WorldLabel::PlaceIn(const Engine::Camera& cam, float lift) {
    camSeen_ = &cam;
    viewVersion_ = cam.ViewVersion();
    const Engine::Affine2D& view = cam.View();
    Engine::Transform& point = *anchor;
    anchorSeen_ = &point;
    anchorVersion_ = point.WorldVersion();
    anchorAbove_ = transform().IsChildOf(&point);
    const Engine::Vector3 spot = point.position();
    // A canvas element's world position is in reference pixels.
    const Engine::Vector2 at = view.Apply({spot.x, spot.y});
    transform().SetPosition({at.x, at.y, 0});
    lift_ = lift;
    if (const StackedLabel* stack = stack_.Get(); stack && stack->Lane() > 0) {
        Engine::Vector3 p = transform().position();
        p.y += lift;
        transform().SetPosition(p);
    }
    // Lowered, then the pose read, so that the next change of it raises the flag again.
    moved_.Start(transform());
    moved_.stale = false;
    transform().WorldVersion();
}

void WorldLabel::LateUpdate() {
    const Engine::Camera* cam = Engine::Camera::Main();
    if (!cam) return;
    const Engine::Transform& point = *anchor;
    const float lift = Lift();
    // A point above the label in the tree moves the label with it: the label's own flag tells.
    if (!moved_.stale && cam == camSeen_ && cam->ViewVersion() == viewVersion_ && &point == anchorSeen_ &&
        (anchorAbove_ || point.WorldVersion() == anchorVersion_) && SameBits(lift, lift_))
        return;
    PlaceIn(*cam, lift);
}

}  // namespace Game
