/*
 * Scrolls a content object by wheel, drag and fling, all of which change one offset through
 * SetOffset, which clamps it and has Apply place the content. Update handles the wheel first, then
 * presses and releases, then either the running drag or the glide. LateUpdate clamps once more.
 */
#include "platform/render/ScrollRect.h"

#include <algorithm>
#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"
#include "platform/core/World.h"
#include "platform/data/FieldVisitor.h"
#include "platform/input/Input.h"

namespace Engine {

namespace {
// A flick slower than this stops.
constexpr float kStopSpeed = 1;

Rect Bounds(const Transform& t) {
    const Rect r = t.LocalRect();
    const Affine2D m = t.LocalToWorld();
    const Vector2 a = m.Apply({r.x, r.y}), b = m.Apply({r.x + r.width, r.y + r.height});
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y)};
}

std::optional<Vector2> PointerPosition(const Input& input, int pointer) {
    // Pointer -1 is the mouse; other ids are matched against the touches. No value means the
    // pointer is no longer held.
    if (pointer == -1)
        return input.MouseHeld() ? std::optional<Vector2>(input.MousePosition()) : std::nullopt;
    for (const Touch& t : input.VisibleTouches())
        if (t.fingerId == pointer) return t.position;
    return std::nullopt;
}
}  // namespace

void ScrollRect::Reflect(FieldVisitor& v) {
    v.Field("content", content);
    v.Field("scrollSensitivity", scrollSensitivity);
    v.Field("decelerationRate", decelerationRate);
}

Rect ScrollRect::ScreenRect() const {
    return Bounds(transform());
}

float ScrollRect::MaxOffset() const {
    if (!content || !content->IsRect()) return 0;
    // Content 900 high in a viewport of 600 can scroll by 300; content that fits gives 0.
    return std::max(0.0f, content->LocalRect().height - transform().LocalRect().height);
}

void ScrollRect::SetOffset(float offset) {
    offset_ = std::clamp(offset, 0.0f, MaxOffset());
    Apply();
}

void ScrollRect::OnDisable() {
    dragPointer_.reset();
    velocity_ = 0;
}

void ScrollRect::Update() {
    Input& input = World::Current().Get<Input>();
    const float dt = Time::unscaledDeltaTime();
    const Rect view = ScreenRect();

    if (input.Wheel() != 0 && view.Contains(input.MousePosition())) {
        velocity_ = 0;
        // A positive wheel value scrolls towards the top: at the default sensitivity, offset 300
        // becomes 180 after one line.
        SetOffset(offset_ - input.Wheel() * scrollSensitivity);
    }
    for (const PointerEvent& p : input.PointerEvents()) {
        // One pointer drags at a time, and one captured elsewhere is left alone.
        if (p.down && !dragPointer_ && !input.IsCaptured(p.pointer) && view.Contains(p.position)) {
            dragPointer_ = p.pointer;
            lastPointerY_ = p.position.y;
            velocity_ = 0;
        } else if (!p.down && dragPointer_ && *dragPointer_ == p.pointer) {
            // Adds the movement since the last position seen, so the final stretch before the
            // release is not lost.
            const float moved = p.position.y - lastPointerY_;
            SetOffset(offset_ + moved);
            dragPointer_.reset();  // the velocity of the last moves carries on as a fling
        }
    }
    if (dragPointer_) {
        const auto at = PointerPosition(input, *dragPointer_);
        if (!at) {
            dragPointer_.reset();
        } else {
            // Dragging up moves the content up: the offset grows with the pointer's rise.
            const float moved = at->y - lastPointerY_;
            lastPointerY_ = at->y;
            SetOffset(offset_ + moved);
            // Averages the old speed with this frame's to smooth out jitter: 10 pixels in 0.02 s
            // is 500, so a drag from rest gets 250, then 375 if the pace holds.
            if (dt > 0) velocity_ = velocity_ * 0.5f + (moved / dt) * 0.5f;
        }
        // No glide while dragging, or the content would move twice.
        return;
    }
    if (velocity_ != 0 && dt > 0) {
        // Raising the rate to dt makes the slowdown independent of frame rate: at 0.135, a speed
        // of 1000 is 135 after one second, however many frames that took.
        velocity_ *= std::pow(decelerationRate, dt);
        if (std::abs(velocity_) < kStopSpeed) velocity_ = 0;
        const float before = offset_;
        SetOffset(offset_ + velocity_ * dt);
        // The clamp left the offset where it was, so the fling ends.
        if (offset_ == before) velocity_ = 0;  // ran into an end
    }
}

void ScrollRect::LateUpdate() {
    // The content may have grown or shrunk this frame (rows added by a layout).
    SetOffset(offset_);
}

void ScrollRect::Apply() {
    if (!content || !content->IsRect()) return;
    RectData& r = content->Rect();
    // With anchors and pivot at the top, a growing y lifts the content and brings its lower rows
    // into view.
    r.anchorMin.y = r.anchorMax.y = 1;
    r.pivot.y = 1;
    r.anchoredPosition.y = offset_;
}

}  // namespace Engine
