/*
 * Supplies the battle with enemies through a two-entry list: the front one fights, the back one
 * waits inactive. InitEnemy fills the list and has to run before SpawnEnemy, which a defeated
 * enemy calls to bring the waiting one forward and queue a new one.
 */
#include "enemies/SpawnEnemyManager.h"

#include <algorithm>
#include <string>
#include <utility>

#include "platform/core/Random.h"
#include "platform/tween/TransformTweens.h"

namespace Game {

void SpawnEnemyManager::Reflect(Engine::FieldVisitor& v) {
    v.Field("enemiesPrefabs", enemiesPrefabs);
    v.Field("enemyPoint", enemyPoint);
    v.Field("preparedPositioEnenemy", preparedPositioEnenemy);
    if (v.IsReading() && enemiesPrefabs.empty())
        throw Engine::SceneFault("SpawnEnemyManager.enemiesPrefabs needs at least one enemy");
}

// Orders the templates by fresh random ids and takes the first: every template is equally likely.
const Engine::Prefab<Game::Enemy>& SpawnEnemyManager::Pick() const {
    Engine::PooledVector<std::pair<Engine::Guid, std::size_t>> ids;
    for (std::size_t i = 0; i < enemiesPrefabs.size(); ++i)
        ids.emplace_back(Engine::Random::NewGuid(), i);
    // Each index travels with its id and decides the order only if two ids are equal.
    std::sort(ids.begin(), ids.end());
    return enemiesPrefabs[ids.front().second];
}

void SpawnEnemyManager::InitEnemy() {
    Game::Enemy* first = Engine::Instantiate(Pick(), &*enemyPoint);
    first->transform().SetLocalPosition({0, 0, 0});
    onFieldEnemies.emplace_back(first);
    Game::Enemy* waiting = Engine::Instantiate(Pick(), &*preparedPositioEnenemy);
    waiting->transform().SetLocalPosition({0, 0, 0});
    waiting->gameObject().SetActive(false);
    onFieldEnemies.emplace_back(waiting);
}

void SpawnEnemyManager::SpawnEnemy() {
    const Engine::Prefab<Game::Enemy>& next = Pick();
    // Needs both entries present: the defeated enemy leaves, and the next line reads the one
    // behind it.
    onFieldEnemies.erase(onFieldEnemies.begin());
    Game::Enemy& front = *onFieldEnemies.front();
    // Keeps GetHit from starting a body shake during the half-second slide.
    front.IsMoveing = true;
    Engine::DOMove(front.transform(), enemyPoint->position(), 0.5f).SetLink(*this).OnComplete([this] {
        if (!onFieldEnemies.empty() && onFieldEnemies.front()) onFieldEnemies.front()->IsMoveing = false;
    });
    front.gameObject().SetActive(true);
    Game::Enemy* waiting = Engine::Instantiate(next, &*preparedPositioEnenemy);
    waiting->transform().SetLocalPosition({0, 0, 0});
    waiting->gameObject().SetActive(false);
    // Appended at the back, which restores the order the next defeat relies on.
    onFieldEnemies.emplace_back(waiting);
}

}  // namespace Game
