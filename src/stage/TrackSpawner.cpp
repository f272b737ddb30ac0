/*
 * Scrolls a spawner's objects and adds a new one on a random lane whenever the interval has
 * passed. The speed is read from RunManager on each step, so runManager must be set before the
 * first one, and the slowdown after a death reaches the lanes too.
 */
#include "stage/TrackSpawner.h"

#include <string>

#include "platform/core/Random.h"
#include "platform/core/Time.h"
#include "runner/RunPlayer.h"
#include "stage/RunManager.h"

namespace Game {

void TrackSpawner::ReflectTrack(Engine::FieldVisitor& v,
                                std::vector<Engine::Prefab<Engine::GameObject>>& templates) {
    v.Field(templatesField_, templates);
    v.Field("InsPosition", InsPosition);
    v.Field("InsSpaceTime", InsSpaceTime);
}

void TrackSpawner::FixedUpdate() {
    const float s = RunManager::runManager->NowSpeed;
    // At speed 10, a factor of 0.3 and a step of 0.02 s, objects move 0.06 units.
    ScrollLeft(MoveItems, s * Engine::Time::deltaTime() * speedFactor_);
    InsItem();
}

// Stops at once when the runner dies, and while the time bar is full.
void TrackSpawner::InsItem() {
    if (RunPlayer::PlayerDead || Engine::Time::time() <= time || RunManager::TimeUP) return;
    if (InsPosition.empty()) throw Engine::SceneFault(std::string(TypeName()) + ".InsPosition has no lane");
    time = Engine::Time::time() + InsSpaceTime;
    const int lane = Engine::Random::Range(0, static_cast<int>(InsPosition.size()));
    // Needed only for the fault text, to name the spawner and its list.
    const std::string field = std::string(TypeName()) + "." + templatesField_;
    SpawnTrackItem(FirstTemplate(Templates(), field.c_str()), InsPosition[lane], switchOn_, MoveItems);
}

}  // namespace Game
