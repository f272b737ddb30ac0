/*
 * Creates the track's objects and moves them for the run manager and the lane spawners, each of
 * which passes in its own list. A list does not decide how long an object lives: the timer set at
 * the spawn does, and ScrollLeft later clears out the dead entries.
 */
#include "stage/TrackItems.h"

#include <algorithm>
#include <string>

#include "platform/core/World.h"

namespace Game {

void ScrollLeft(TrackItemList& items, float dx) {
    for (const Engine::Ref<Engine::GameObject>& item : items) {
        if (!item) continue;
        Engine::Vector3 p = item->transform().position();
        p.x -= dx;
        item->transform().SetPosition(p);
    }
    // Done after the loop, because erasing inside it would invalidate the iteration.
    std::erase_if(items, [](const Engine::Ref<Engine::GameObject>& item) { return !item; });
}

const Engine::Prefab<Engine::GameObject>& FirstTemplate(
    const std::vector<Engine::Prefab<Engine::GameObject>>& templates, const char* field) {
    // Only the first slot counts: if it is empty, filled later ones do not help.
    if (templates.empty() || !templates.front())
        throw Engine::SceneFault(std::string(field) + " has no template to spawn");
    return templates.front();
}

Engine::GameObject* SpawnTrackItem(const Engine::Prefab<Engine::GameObject>& item, Engine::Vector3 at,
                                   bool switchOn, TrackItemList& items) {
    Engine::GameObject* copy = Engine::Instantiate(item);
    if (switchOn) copy->SetActive(true);
    // Gone after 20 s whether or not it is still on screen.
    Engine::Destroy(copy, 20);
    items.emplace_back(copy);
    copy->transform().SetPosition(at);
    return copy;
}

}  // namespace Game
