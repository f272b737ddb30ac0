#pragma once
// DialogGroup: a set of information panels of which at most one shows at a time. The panels' contents
// are scene data (the how-to-play pages); SetState is bound to buttons.
#include <array>
#include <string>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/data/FieldVisitor.h"

namespace Game {

class DialogGroup : public Engine::Component {
    AR_COMPONENT(DialogGroup)
  public:
    Engine::Ref<Engine::GameObject> SpeedDialog;
    Engine::Ref<Engine::GameObject> OnFlyDialog;
    Engine::Ref<Engine::GameObject> ItemUpDialog;
    Engine::Ref<Engine::GameObject> woodItem;
    Engine::Ref<Engine::GameObject> IronItem;
    Engine::Ref<Engine::GameObject> MucusItem;
    Engine::Ref<Engine::GameObject> GreenCrystalItem;
    Engine::Ref<Engine::GameObject> GlassItem;
    Engine::Ref<Engine::GameObject> AtkSystem;
    Engine::Ref<Engine::GameObject> SkillSystem;
    Engine::Ref<Engine::GameObject> ComboSystem;

    void Reflect(Engine::FieldVisitor& v) override;

    // Shows `obj` and hides the group's other panels; an object outside the group (or none) hides all.
    void SetState(Engine::GameObject* obj);
    // The scene's binding: the panel by its object name ("" or an unknown name hides every panel).
    void SetStateByName(const std::string& name);

    // The eleven references in their order.
    std::array<Engine::Ref<Engine::GameObject>*, 11> Panels();
};

}  // namespace Game
