#include "enemies/SmallFish.h"

namespace Game {

// Its tricks on the command row come with the enemy's attacks.
void SmallFish::EnemyHit() {}

}  // namespace Game
