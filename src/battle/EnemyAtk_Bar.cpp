/*
 * Turns the time left until EnemyAtk_Time into a fill: with AtkTime 4 and 1 second left, 0.75.
 */
#include "battle/EnemyAtk_Bar.h"

#include "battle/HitManager.h"
#include "platform/core/Time.h"

namespace Game {

void EnemyAtk_Bar::Update() {
    HitManager* hm = HitManager::hitManager.Get();
    if (!hm || !hm->enemy) return;
    lasttime =
        1 - (HitManager::EnemyAtk_Time - Engine::Time::time()) / static_cast<float>(hm->enemy->AtkTime);
    Bar->SetFillAmount(lasttime);
}

}  // namespace Game
