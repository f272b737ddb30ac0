/*
 * Takes three measurements of the same piloted stage: the physics step alone, the full frame drawn
 * offscreen, and the run from start to battle. Each has a host of its own, so none inherits
 * another's state, and each starts its clock after the boot. The results are means or ratios, one
 * table row apiece.
 */
#include "RunnerBench.h"

#include <chrono>
#include <cstdio>
#include <memory>

#include "app/GameHost.h"
#include "platform/backend/sdl/SdlBaseline.h"
#include "platform/backend/sdl/SdlRenderDevice.h"
#include "platform/physics/PhysicsWorld.h"
#include "stage/RunDemoV2.h"

#include "BenchOptions.h"

namespace Bench {

namespace {

using Clock = std::chrono::steady_clock;

}  // namespace

// The stage flown by the pilot, as a player would see it.
Game::GameOptions PilotedRun() {
    Game::GameOptions o = Bench::HeadlessOptions(Game::Status::Run);
    o.autoplay = 1.0;
    return o;
}

void AddRunnerPhysicsStep(BenchTable& table, int steps) {
    Game::GameHost host(PilotedRun());
    host.world().logEcho = false;
    host.Boot();
    for (int i = 0; i < 3; ++i)
        host.Step();
    Engine::PhysicsWorld& physics = host.world().Get<Engine::PhysicsWorld>();
    const auto t0 = Clock::now();
    // The physics world is stepped directly, not through the host, so the rest of the frame stays
    // out of the figure. The step count is the divisor below and must be above zero.
    for (int i = 0; i < steps; ++i)
        physics.Step(0.02f);
    const double us = std::chrono::duration<double, std::micro>(Clock::now() - t0).count() / steps;
    table.Add("runner physics step (the designed level, piloted)", Format("%.1f us/step", us),
              Format("%zu bodies", physics.BodyCount()));
}

void AddRunnerFrame(BenchTable& table, int frames) {
    Game::GameHost host(PilotedRun());
    host.world().logEcho = false;
    auto device = Engine::SdlRenderDevice::CreateOffscreen();
    host.SetRenderer(device.get());
    host.Boot();
    for (int i = 0; i < 30; ++i)
        host.Step();  // warm the texture caches
    const auto t0 = Clock::now();
    for (int i = 0; i < frames; ++i)
        host.Step();
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count() / frames;
    // The device was created after the host and so is destroyed first; detaching it keeps the host
    // from holding a dead pointer during its own teardown.
    host.SetRenderer(nullptr);
    const double bare = Engine::MeasureBareSdlLoop(frames);
    table.Add("--phase Run full frame, offscreen 1920x1080 (piloted)", Format("%.2f ms/frame (mean)", ms),
              Format("bare clear+present %.2f ms/frame; ratio %.1f", bare, bare > 0 ? ms / bare : 0.0));
}

void AddRunnerWholeRun(BenchTable& table) {
    Game::GameHost host(PilotedRun());
    host.world().logEcho = false;
    host.Boot();
    const auto t0 = Clock::now();
    std::int64_t frames = 0;
    // The cap of 7200 frames, two minutes at 60 frames per second, ends a run that does not reach
    // the battle.
    while (Game::RunDemoV2::status != Game::Status::HitBoss && frames < 120 * 60) {
        host.Step();
        ++frames;
    }
    const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
    // 3600 frames count as 60 simulated seconds; if they took 3 wall seconds, the row shows
    // 0.0500.
    const double simulated = static_cast<double>(frames) / 60.0;
    table.Add("whole piloted run headless, start to battle",
              Format("%.4f wall s per simulated s", wall / simulated),
              Format("%.1f simulated s in %.2f wall s", simulated, wall));
}

}  // namespace Bench
