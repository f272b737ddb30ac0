#pragma once
#include "app/GameOptions.h"

namespace Bench {

// A seeded headless run of the stage, started in `phase`.
inline Game::GameOptions HeadlessOptions(Game::Status phase) {
    Game::GameOptions o;
    o.headless = true;
    o.seed = 1;
    o.phase = phase;
    return o;
}

}  // namespace Bench
