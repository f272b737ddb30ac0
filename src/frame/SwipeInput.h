#pragma once
// SwipeInput: how a swipe becomes a direction, shared by the battle and the tutorial. The dominant axis
// of end - start decides; there is no minimum length. No movement at all (a tap) or as much movement
// on one axis as on the other gives no direction.
#include "platform/core/Math.h"

namespace Game {

enum class SwipeRead { Right, Left, Up, Down, Tap, Diagonal };

class SwipeInput {
  public:
    static SwipeRead Read(Engine::Vector2 d);
    // "⇨", "⇦", "⇧", "⇩", or null for a swipe that gives nothing.
    static const char* Symbol(SwipeRead read);

    // One frame of the primary mouse button on the development host: a press stores its point in
    // `start`; a release stores its point in `end` and returns true (the swipe is end - start).
    static bool MouseSwipeEnded(Engine::Vector2& start, Engine::Vector2& end);
    // One frame of a one-finger touch: only while exactly one touch is down; its first frame stores
    // `start`, the frame it is lifted stores `end` and returns true.
    static bool TouchSwipeEnded(Engine::Vector2& start, Engine::Vector2& end);
};

}  // namespace Game
