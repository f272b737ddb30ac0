/*
 * Scrolls each background piece left every frame, scaled by its layer's MoveSpeed, the shared
 * Allspeed and RunManager's current speed.
 */
#include "stage/BackgroundsManager.h"

#include "platform/core/Time.h"
#include "stage/RunManager.h"

namespace Game {

void BackgroundsManager::Reflect(Engine::FieldVisitor& v) {
    v.Field("Allspeed", Allspeed);
    v.Field("backgroundClasses", backgroundClasses);
}

void BackgroundsManager::Update() {
    const float dt = Engine::Time::deltaTime();
    const float speed = RunManager::runManager->NowSpeed;
    for (backgroundClass& layer : backgroundClasses)
        for (Engine::Ref<Engine::GameObject>& piece : layer.obj) {
            Engine::Transform& t = piece->transform();
            Engine::Vector3 p = t.position();
            // MoveSpeed 0.5, Allspeed 2 and NowSpeed 6 move a piece 6 units per second.
            p.x -= layer.MoveSpeed * Allspeed * speed * dt;
            t.SetPosition(p);
        }
}

}  // namespace Game
