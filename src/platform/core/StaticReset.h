#pragma once
// Process-wide state (static fields) registers how to put itself back, next to its declaration, so
// that a new static cannot be forgotten by a hand-kept list:
//
//     static inline Engine::StaticReset resetCounters{Engine::ResetScope::Play, [] { Combo = 0; }};
//
// `Process` state is put back when a new run of the game starts in the same process (tests, a second
// GameHost); `Play` state also when a play restarts (the results screen's restart). A Process reset
// runs every registered reset; a Play reset runs only the Play ones.
#include <functional>

namespace Engine {

enum class ResetScope { Process, Play };

class StaticReset {
  public:
    StaticReset(ResetScope scope, std::function<void()> reset);
    StaticReset(const StaticReset&) = delete;
    StaticReset& operator=(const StaticReset&) = delete;

    // Runs the resets of `scope` in registration order.
    static void Run(ResetScope scope);
};

}  // namespace Engine
