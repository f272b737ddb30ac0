/*
 * Turns the pad's state into at most one direction per call, trying the d-pad first and the left
 * stick after it. The stick's armed_ flag carries over between calls.
 */
#include "frame/PadDirection.h"

#include <cmath>

#include "platform/input/Input.h"

namespace Game {

SwipeRead PadDirection::Read() {
    using Engine::Input;
    using Engine::PadAxis;
    using Engine::PadButton;
    if (Input::GetPadButtonDown(PadButton::DpUp)) return SwipeRead::Up;
    if (Input::GetPadButtonDown(PadButton::DpLeft)) return SwipeRead::Left;
    if (Input::GetPadButtonDown(PadButton::DpDown)) return SwipeRead::Down;
    if (Input::GetPadButtonDown(PadButton::DpRight)) return SwipeRead::Right;
    const float x = Input::GetPadAxis(PadAxis::LeftX);
    const float y = Input::GetPadAxis(PadAxis::LeftY);  // down is positive, as pads report it
    const float reach = std::max(std::abs(x), std::abs(y));
    // After a flick, a reach of 0.4 keeps the stick disarmed; 0.2 rearms it, but this call still
    // returns Tap.
    if (!armed_) {
        if (reach < kRearm) armed_ = true;
        return SwipeRead::Tap;
    }
    // An exact diagonal has no dominant axis, so it gives Tap and leaves the stick armed.
    if (reach < kFlick || std::abs(x) == std::abs(y)) return SwipeRead::Tap;
    armed_ = false;
    if (std::abs(x) > std::abs(y)) return x > 0 ? SwipeRead::Right : SwipeRead::Left;
    return y > 0 ? SwipeRead::Down : SwipeRead::Up;
}

}  // namespace Game
