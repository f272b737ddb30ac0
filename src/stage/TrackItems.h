#pragma once
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/core/Math.h"
#include "platform/data/Prefab.h"

namespace Game {

// What the timed run's scrollers share: the objects they carry left, and how a track object is made.
using TrackItemList = std::vector<Engine::Ref<Engine::GameObject>>;

// Moves every still existing object left by dx (x only) and drops the entries whose object is gone.
void ScrollLeft(TrackItemList& items, float dx);

// The first template of `templates` (a scene fault naming `field` when there is none), or null.
const Engine::Prefab<Engine::GameObject>& FirstTemplate(
    const std::vector<Engine::Prefab<Engine::GameObject>>& templates, const char* field);

// A copy of `item` that lives 20 s, appended to `items` and placed at `at`; switched on first when
// `switchOn` (its template may be kept switched off).
Engine::GameObject* SpawnTrackItem(const Engine::Prefab<Engine::GameObject>& item, Engine::Vector3 at,
                                   bool switchOn, TrackItemList& items);

}  // namespace Game
