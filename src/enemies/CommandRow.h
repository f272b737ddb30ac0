#pragma once
#include <cstdint>
#include <vector>

#include "enemies/Enemy.h"
#include "frame/ArrowsData.h"
#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/StaticReset.h"
#include "platform/data/Prefab.h"
#include "platform/task/Task.h"

namespace Game {

// The battle as the enemies reach it: the command row that their tricks edit, the entries per attack
// that a shield break lowers, the fighting enemy, and the battle's answers they call. The battle's
// HitManager (in battle/) owns the row and implements the rest; the enemies never include it.
class CommandRow : public Engine::Component {
  public:
    // The same object as HitManager::hitManager, typed for the enemies.
    static inline Engine::Ref<CommandRow> hitManager{"HitManager.hitManager"};
    // Counted by an enemy at its defeat; one of the play's counters on the results panel.
    static inline std::int32_t EnemyDefeats = 0;
    static inline Engine::StaticReset resetRow{Engine::ResetScope::Process, [] { hitManager.Reset(); }};
    static inline Engine::StaticReset resetDefeats{Engine::ResetScope::Play, [] { EnemyDefeats = 0; }};

    std::int32_t HitCount = 1;
    std::vector<ArrowsData> arrowsDatas;
    Engine::Prefab<Engine::GameObject> JumpDmg;
    // Set by an enemy when it first starts.
    Engine::Ref<Game::Enemy> enemy{"HitManager.enemy"};

    // The counter shot at the character; a trick left unanswered lands as one.
    virtual Engine::Task<> WrongArrowHit() = 0;
    // The boss bar, as a fraction of the enemy's full hit points.
    virtual void SetBossHp(float x) = 0;
};

}  // namespace Game
