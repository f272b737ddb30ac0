#pragma once
#include <vector>

#include "app/GameOptions.h"
#include "app/InputScript.h"

namespace Game {

// Run the game to the end and return the process exit code. A broken scene file or another fatal
// fault prints one line naming it and returns 1.
int RunHeadless(GameOptions options, std::vector<ScriptEvent> script);
int RunWindowed(GameOptions options, std::vector<ScriptEvent> script);

}  // namespace Game
