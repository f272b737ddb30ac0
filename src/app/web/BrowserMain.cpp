// arrow-runner in the browser: the page (web/shell.html) turns the address's query into flags
// (?autoplay=0.9 is --autoplay 0.9) and points the leaderboard at its own origin. main() sets the
// game up and returns; the browser then calls the frame loop once per animation frame.
#include <chrono>
#include <cstdio>
#include <exception>

#include "app/GameHost.h"
#include "app/GameOptions.h"
#include "platform/backend/sdl/SdlRenderDevice.h"
#include "platform/backend/sdl/SdlWindow.h"
#include "platform/backend/web/BrowserLoop.h"

int main(int argc, char** argv) {
    Game::GameOptions options;
    if (auto rc = Game::ParseOptions(argc, argv, options)) return *rc;
    if (!options.seedGiven)
        options.seed =
            static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    try {
        // Both live as long as the page: main() returns before the first frame.
        auto* host = new Game::GameHost(options);
        auto* window = new Engine::SdlWindow();
        host->SetRenderer(&window->device());
        host->Boot();
        Engine::RunBrowserLoop(
            *window, host->world(), [host] { return !host->Finished(); },
            [host](double realDelta) { host->Step(realDelta); },
            [host] {
                std::fprintf(stderr, "arrow-runner: the game ended at frame %lld\n",
                             static_cast<long long>(host->frame()));
            });
    } catch (const std::exception& e) {
        std::fprintf(stderr, "arrow-runner: %s\n", e.what());
        return 1;
    }
    return 0;
}
