#pragma once
#include "enemies/Enemy.h"

namespace Game {

// The small quick fish: fights like any enemy and differs only in the tricks it plays on the row.
class SmallFish : public Enemy {
    AR_COMPONENT(SmallFish)
  public:
    void EnemyHit() override;
};

}  // namespace Game
