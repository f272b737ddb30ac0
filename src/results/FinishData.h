#pragma once
#include <cstdint>

namespace Game {

// The result of a play, copied by value.
struct FinishData {
    std::int32_t EnemyDefeats = 0;
    std::int32_t highestCombo = 0;
    std::int32_t totalScore = 0;
};

}  // namespace Game
