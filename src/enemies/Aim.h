#pragma once
#include "platform/core/Component.h"
#include "platform/data/FieldVisitor.h"

namespace Game {

// The enemy's aim marker. Its flight towards the character and the landing of the aimed attack
// come with the enemy's attacks; until then there is nothing to break off.
class Aim : public Engine::Component {
    AR_COMPONENT(Aim)
public:
    void Reflect(Engine::FieldVisitor&) override {}
    void BreakAiming() {}
};

}  // namespace Game
