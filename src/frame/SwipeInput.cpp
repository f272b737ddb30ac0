/*
 * Turns pointer movement into swipe readings. The two Ended functions are polled each frame and
 * fill the caller's points; the difference between those goes to Read, and Symbol maps the result
 * to an arrow. Nothing is remembered here, so the caller must keep `start` from the press to the
 * release.
 */
#include "frame/SwipeInput.h"

#include <cmath>

#include "platform/input/Input.h"

namespace Game {

using Engine::Input;

SwipeRead SwipeInput::Read(Engine::Vector2 d) {
    const float ax = std::abs(d.x), ay = std::abs(d.y);
    // (30, -12) gives Right: 30 beats 12, and only then does the sign of x count.
    if (ax > ay) return d.x > 0 ? SwipeRead::Right : SwipeRead::Left;
    if (ax < ay) return d.y > 0 ? SwipeRead::Up : SwipeRead::Down;
    // The sizes are equal here, so ax alone tells a tap from a diagonal such as (5, -5).
    return ax == 0 ? SwipeRead::Tap : SwipeRead::Diagonal;
}

const char* SwipeInput::Symbol(SwipeRead read) {
    switch (read) {
        case SwipeRead::Right:
            return "⇨";
        case SwipeRead::Left:
            return "⇦";
        case SwipeRead::Up:
            return "⇧";
        case SwipeRead::Down:
            return "⇩";
        default:
            return nullptr;
    }
}

// The mouse swipe works on the desktop build, this game's development host.
bool SwipeInput::MouseSwipeEnded(Engine::Vector2& start, Engine::Vector2& end) {
    if (Input::platform() != Engine::PlatformKind::Desktop) return false;
    if (Input::GetMouseButtonDown(0)) start = Input::mousePosition();
    if (!Input::GetMouseButtonUp(0)) return false;
    end = Input::mousePosition();
    return true;
}

bool SwipeInput::TouchSwipeEnded(Engine::Vector2& start, Engine::Vector2& end) {
    if (Input::touchCount() != 1) return false;
    const Engine::Touch touch = Input::GetTouch(0);
    if (touch.phase == Engine::TouchPhase::Began) start = touch.position;
    if (touch.phase != Engine::TouchPhase::Ended) return false;
    end = touch.position;
    return true;
}

}  // namespace Game
