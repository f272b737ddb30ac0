// arrow-runner: the game in a window, or headless for demos, bots and acceptance runs.
#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>

#include "app/GameHost.h"
#include "app/GameRunner.h"

// Exits with ParseOptions' code if it gives one, 2 when the input script or the replay cannot be
// loaded, and otherwise the runner's own code.
int main(int argc, char** argv) {
    Game::GameOptions options;
    if (auto rc = Game::ParseOptions(argc, argv, options)) return *rc;
    std::vector<Game::ScriptEvent> script;
    if (!options.inputFile.empty()) {
        try {
            script = Game::LoadInputScript(options.inputFile);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "arrow-runner: %s\n", e.what());
            return 2;
        }
    }
    std::string replayPrefs;
    if (!options.replayFile.empty()) {
        try {
            // This replaces the events of an input file loaded above, so with both options given
            // the replay's events are played.
            replayPrefs = Game::PrepareReplay(options, script);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "arrow-runner: %s\n", e.what());
            return 2;
        }
    }
    const int rc = options.headless ? Game::RunHeadless(options, std::move(script))
                                    : Game::RunWindowed(options, std::move(script));
    // The runner has returned and its host is gone, so the folder is no longer in use. A failed
    // removal leaves the exit code unchanged.
    if (!replayPrefs.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(replayPrefs, ec);
    }
    return rc;
}
