#include "RunnerBench.h"

#include <chrono>
#include <cstdio>
#include <memory>

#include "app/GameHost.h"
#include "platform/backend/sdl/SdlBaseline.h"
#include "platform/backend/sdl/SdlRenderDevice.h"
#include "platform/core/GameObject.h"
#include "platform/input/Input.h"
#include "platform/physics/BoxCollider2D.h"
#include "platform/physics/PhysicsWorld.h"

#include "BenchOptions.h"

namespace Bench {

namespace {

using Clock = std::chrono::steady_clock;

}  // namespace

void AddRunnerPhysicsStep(BenchTable& table, int steps) {
    Game::GameHost host(Bench::HeadlessOptions(Game::Status::Run));
    host.world().logEcho = false;
    host.Boot();
    for (int i = 0; i < 3; ++i)
        host.Step();
    // 200 more static colliders along the level, as its obstacles and pick-ups will be.
    Engine::Transform* level = &Engine::GameObject::Find("SceneObject")->transform();
    for (int i = 0; i < 200; ++i) {
        Engine::GameObject* go = host.world().CreateObject("Block " + std::to_string(i), level);
        go->transform().SetPosition(
            {-4.0f + 1.1f * static_cast<float>(i), -1.5f + static_cast<float>(i % 5), 0});
        auto* box = go->AddComponent<Engine::BoxCollider2D>();
        box->size = {0.6f, 0.6f};
        box->isTrigger = i % 2 == 0;
    }
    Engine::PhysicsWorld& physics = *Engine::PhysicsWorld::Of(host.world());
    const auto t0 = Clock::now();
    for (int i = 0; i < steps; ++i)
        physics.Step(0.02f);
    const double us = std::chrono::duration<double, std::micro>(Clock::now() - t0).count() / steps;
    table.Add(Format("runner physics step (character, 12 ground tiles, 200 static colliders; %zu bodies)",
                     physics.BodyCount()),
              Format("%.1f us/step", us));
}

void AddRunnerFrame(BenchTable& table, int frames) {
    Game::GameHost host(Bench::HeadlessOptions(Game::Status::Run));
    host.world().logEcho = false;
    auto device = Engine::SdlRenderDevice::CreateOffscreen();
    host.SetRenderer(device.get());
    host.Boot();
    for (int i = 0; i < 30; ++i)
        host.Step();  // warm the texture caches
    const auto t0 = Clock::now();
    for (int i = 0; i < frames; ++i) {
        // Fly for a second, fall for a second: flame, dust, frames of every runner state.
        if (i % 120 == 0) host.world().input().QueueKey(Engine::KeyCode::Space, true);
        if (i % 120 == 60) host.world().input().QueueKey(Engine::KeyCode::Space, false);
        host.Step();
    }
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count() / frames;
    host.SetRenderer(nullptr);
    const double bare = Engine::MeasureBareSdlLoop(frames);
    table.Add("--phase Run full frame, offscreen 1920x1080", Format("%.2f ms/frame (mean)", ms),
              Format("bare clear+present %.2f ms/frame; ratio %.1f", bare, bare > 0 ? ms / bare : 0.0));
}

}  // namespace Bench
