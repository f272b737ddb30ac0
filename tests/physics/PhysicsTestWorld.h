#pragma once
// A bare World with one empty scene and the engine's physics, animator and particle systems, for
// engine tests that build their objects in code. Frames are 1/60 s of a virtual clock.
#include <functional>
#include <string>
#include <vector>

#include "harness/ServicedWorld.h"
#include "platform/anim/AnimatorSystem.h"
#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/fx/ParticleSystems.h"
#include "platform/physics/PhysicsWorld.h"

namespace PhysicsTest {

class TestWorld {
  public:
    TestWorld()
        : physics(world.Add<Engine::PhysicsWorld>()),
          animators(world.Add<Engine::AnimatorSystem>()),
          particles(world.Add<Engine::ParticleSystems>()) {
        world.logEcho = false;
        world.SetBuildList({"(built in code)"});
        world.SetSceneLoader([](Engine::Scene&, const std::string&) {});
        world.LoadSceneNow(0);
    }

    void RunFrames(int n) {
        for (int i = 0; i < n; ++i)
            world.Frame(1.0 / 60.0);
    }
    // Runs frames until exactly `n` more physics steps have happened.
    void RunSteps(int n) {
        const double step = world.time().fixedDeltaTime;
        const double until = world.time().fixedTime + (n - 0.5) * step;
        while (world.time().fixedTime < until)
            RunFrames(1);
    }
    // An inactive object: add components, set their fields, then activate it.
    Engine::GameObject& Object(const std::string& name, Engine::Vector2 at = {},
                               Engine::Transform* parent = nullptr) {
        Engine::GameObject* go = world.CreateObject(name, parent);
        go->SetActive(false);
        go->transform().SetLocalPosition(at);
        return *go;
    }
    std::vector<std::string> Errors() const {
        std::vector<std::string> out;
        for (const auto& l : const_cast<Harness::ServicedWorld&>(world).logLines())
            if (l.level == Engine::LogLevel::Error) out.push_back(l.text);
        return out;
    }

    Harness::ServicedWorld world;
    Engine::PhysicsWorld& physics;
    Engine::AnimatorSystem& animators;
    Engine::ParticleSystems& particles;
};

}  // namespace PhysicsTest
