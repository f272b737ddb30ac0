#include "runner/UPDownMove.h"

#include "platform/core/GameObject.h"
#include "platform/core/Time.h"

namespace Game {

void UPDownMove::Reflect(Engine::FieldVisitor& v) {
    v.Field("Speed", Speed);
    v.Field("UpPos", UpPos);
    v.Field("DownPos", DownPos);
}

// The bounds are world heights; the object overshoots one by at most a step.
void UPDownMove::FixedUpdate() {
    Engine::Transform& t = transform();
    Engine::Vector3 p = t.position();
    if (up) {
        p.y += Speed * Engine::Time::deltaTime();
        t.SetPosition(p);
        if (p.y > UpPos) up = false;
    } else {
        p.y -= Speed * Engine::Time::deltaTime();
        t.SetPosition(p);
        if (p.y < DownPos) up = true;
    }
}

}  // namespace Game
