#pragma once
// RunnerPilot: flies the runner stage for demos, soak runs and the level's own test. It follows a
// flight plan, the character's height along the level as (x, y) points, by holding the fly key
// while the character is below the plan a little ahead of it, as a player leaning on Space would.
// It reads the plan from a JSON file beside the scene: {"plan": [[x, y], ...]}, x increasing.
//
// Below full skill it has lapses, as a player does: now and then, for a moment, it leans on the key
// or lets go whatever the plan says, and so misses items and sometimes touches a hazard. The lapses
// come from its own seeded random source, so a pilot run keeps the game's sequence.
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "platform/core/Math.h"

namespace Engine {
class World;
}

namespace Game {

class RunnerPilot {
  public:
    // `skill` 1: flies the plan exactly; 0: lapses most of the time.
    explicit RunnerPilot(std::vector<Engine::Vector2> plan, double skill = 1, std::uint64_t seed = 0);
    // Throws std::runtime_error naming the file and what is wrong.
    static std::vector<Engine::Vector2> LoadPlan(const std::string& file);

    // Called before each frame; queues at most one change of the fly key.
    void BeforeFrame(Engine::World& world);
    // The planned height at x (the ends hold their heights).
    float TargetAt(float x) const;

  private:
    std::vector<Engine::Vector2> plan_;
    double skill_;
    std::mt19937_64 random_;
    int lapseFrames_ = 0;  // frames left of the current lapse
    bool lapseHold_ = false;
    bool held_ = false;
};

}  // namespace Game
