#pragma once
#include <string>
#include <vector>

#include "app/GameOptions.h"
#include "app/InputScript.h"

namespace Game {

// Run the game to the end and return the process exit code. A broken scene file or another fatal
// fault prints one line naming it and returns 1.
// Sets up a replay of `options.replayFile`: its seed and flags, its events as the script, a fresh
// preferences folder holding the preferences the recorded run started from (returned, for removal).
// Throws std::runtime_error naming the file on a bad or foreign record.
std::string PrepareReplay(GameOptions& options, std::vector<ScriptEvent>& script);

int RunHeadless(GameOptions options, std::vector<ScriptEvent> script);
int RunWindowed(GameOptions options, std::vector<ScriptEvent> script);

}  // namespace Game
