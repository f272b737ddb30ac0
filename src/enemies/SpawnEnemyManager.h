#pragma once
#include <vector>

#include "enemies/Enemy.h"
#include "frame/SingleManager.h"
#include "platform/data/Prefab.h"

namespace Game {

// Keeps one enemy in the fighting position and one waiting, hidden, behind it.
class SpawnEnemyManager : public SingleManager<SpawnEnemyManager> {
    AR_COMPONENT(SpawnEnemyManager)
  public:
    std::vector<Engine::Prefab<Game::Enemy>> enemiesPrefabs;
    std::vector<Engine::Ref<Game::Enemy>> onFieldEnemies;
    Engine::Ref<Engine::Transform> enemyPoint;
    Engine::Ref<Engine::Transform> preparedPositioEnenemy;

    void Reflect(Engine::FieldVisitor& v) override;

    void InitEnemy();
    void SpawnEnemy();

  private:
    const Engine::Prefab<Game::Enemy>& Pick() const;
};

}  // namespace Game
