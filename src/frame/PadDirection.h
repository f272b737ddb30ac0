#pragma once
// PadDirection: a game pad's direction entries for the battle and the tutorial. A d-pad press is one
// entry; so is a flick of the left stick: past kFlick along its dominant axis gives one entry, and
// the stick must come back inside kRearm before it gives another, so a held stick never repeats.
#include "frame/SwipeInput.h"

namespace Game {

class PadDirection {
  public:
    static constexpr float kFlick = 0.6f;
    static constexpr float kRearm = 0.3f;

    // The direction entered this frame, read like a swipe; Tap when there is none.
    SwipeRead Read();

  private:
    bool armed_ = true;
};

}  // namespace Game
