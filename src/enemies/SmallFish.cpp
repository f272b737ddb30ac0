#include "enemies/SmallFish.h"

namespace Game {

// Only reverses, and its reversed arrows cost nothing when their time runs out.
void SmallFish::EnemyHit() {
    if (NoFreeCandidate()) return;
    while (!ArrowReverse({})) {
    }
}

}  // namespace Game
