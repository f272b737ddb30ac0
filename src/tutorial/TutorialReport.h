#pragma once
// The report's "tutorial" entry: whether the tutorial shows, the current step and every step with its
// kind, visibility and symbols; null when no stage with a tutorial is loaded.
#include <nlohmann/json.hpp>

namespace Engine {
class World;
}

namespace Game {

nlohmann::ordered_json TutorialReport(const Engine::World& world);

}  // namespace Game
