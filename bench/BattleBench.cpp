// Prints the figures the battle is measured by. Never part of the test run.
//   arrow_bench [frames]
//   arrow_bench difficulty [--out FILE] [--plays N] [--cap SECONDS] [--jobs N] [--quick]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "AudioLatencyBench.h"
#include "AutoplayBench.h"
#include "BenchOptions.h"
#include "DifficultyBench.h"
#include "EnemyBench.h"
#include "ResultsBench.h"
#include "RunnerBench.h"
#include "app/GameHost.h"
#include "battle/HitManager.h"
#include "platform/backend/sdl/SdlBaseline.h"
#include "platform/backend/sdl/SdlRenderDevice.h"

namespace {

using Clock = std::chrono::steady_clock;

// Headless battle, one entry every frame through the button entry (the same path as a click).
double SimulatedSecondsPerWallSecond(int frames) {
    Game::GameHost host(Bench::HeadlessOptions(Game::Status::HitBoss));
    host.world().logEcho = false;
    host.Boot();
    for (int i = 0; i < 3; ++i)
        host.Step();
    static const char* names[] = {"up", "left", "down", "right"};
    const auto t0 = Clock::now();
    for (int i = 0; i < frames; ++i) {
        Game::HitManager::hitManager->ButtonInput(names[i % 4]);
        host.Step();
    }
    const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
    return frames * Game::GameHost::kFrameSeconds / wall;
}

double BattleHudRenderMsPerFrame(int frames) {
    Game::GameHost host(Bench::HeadlessOptions(Game::Status::HitBoss));
    host.world().logEcho = false;
    auto device = Engine::SdlRenderDevice::CreateOffscreen();
    host.SetRenderer(device.get());
    host.Boot();
    for (int i = 0; i < 30; ++i)
        host.Step();  // warm the texture caches
    const auto t0 = Clock::now();
    for (int i = 0; i < frames; ++i)
        host.world().Render();
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count() / frames;
    host.SetRenderer(nullptr);
    return ms;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "difficulty") {
        Bench::DifficultyOptions o;
        for (int i = 2; i < argc; ++i) {
            const std::string a = argv[i];
            const bool more = i + 1 < argc;
            if (a == "--out" && more)
                o.out = argv[++i];
            else if (a == "--plays" && more)
                o.plays = std::atoi(argv[++i]);
            else if (a == "--cap" && more)
                o.capSeconds = std::atof(argv[++i]);
            else if (a == "--jobs" && more)
                o.jobs = std::atoi(argv[++i]);
            else if (a == "--quick")
                o.quick = true;
            else {
                std::fprintf(stderr, "unknown argument '%s'\n", a.c_str());
                return 2;
            }
        }
        Bench::RunDifficultyTable(o);
        return 0;
    }
    const int frames = argc > 1 ? std::atoi(argv[1]) : 3600;
    const double speed = SimulatedSecondsPerWallSecond(frames);
    std::printf("headless battle, entry every frame: %.1f simulated s per wall s (%d frames)\n", speed,
                frames);
    const int renderFrames = std::max(30, frames / 20);
    const double hud = BattleHudRenderMsPerFrame(renderFrames);
    const double bare = Engine::MeasureBareSdlLoop(renderFrames);
    std::printf(
        "offscreen battle HUD 1920x1080: %.2f ms/frame; bare clear+present: %.2f ms/frame; ratio %.1f\n", hud,
        bare, bare > 0 ? hud / bare : 0.0);
    Bench::PrintAudioStartLatency();
    Bench::PrintRunnerPhysicsStep(std::max(500, frames / 2));
    Bench::PrintRunnerFrame(renderFrames);
    Bench::PrintRunnerWholeRun();
    Bench::PrintEnemyDefeatFrame(20);
    Bench::PrintAutoplayPlays(20, 60);
    Bench::PrintResultsTimes(5);
    return 0;
}
