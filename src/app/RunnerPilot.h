#pragma once
// RunnerPilot: flies the runner stage for demos, soak runs and the level's own test. It follows a
// flight plan, the character's height along the level as (x, y) points, by holding the fly key
// while the character is below the plan a little ahead of it, as a player leaning on Space would.
// It reads the plan from a JSON file beside the scene: {"plan": [[x, y], ...]}, x increasing.
#include <string>
#include <vector>

#include "platform/core/Math.h"

namespace Engine {
class World;
}

namespace Game {

class RunnerPilot {
  public:
    explicit RunnerPilot(std::vector<Engine::Vector2> plan);
    // Throws std::runtime_error naming the file and what is wrong.
    static std::vector<Engine::Vector2> LoadPlan(const std::string& file);

    // Called before each frame; queues at most one change of the fly key.
    void BeforeFrame(Engine::World& world);
    // The planned height at x (the ends hold their heights).
    float TargetAt(float x) const;

  private:
    std::vector<Engine::Vector2> plan_;
    bool held_ = false;
};

}  // namespace Game
