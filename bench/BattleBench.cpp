// Prints the figures the battle is measured by. Never part of the test run.
//   arrow_bench [frames]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "AudioLatencyBench.h"
#include "AutoplayBench.h"
#include "BenchOptions.h"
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
