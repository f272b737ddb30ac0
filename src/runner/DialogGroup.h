#pragma once
#include <array>
#include <string>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"

namespace Game {

// Information panels of which at most one is shown. Any of them may be left unset.
class DialogGroup : public Engine::Component {
    AR_COMPONENT(DialogGroup)
  public:
    Engine::Ref<Engine::GameObject> SpeedDialog, OnFlyDialog, ItemUpDialog;
    Engine::Ref<Engine::GameObject> woodItem, IronItem, MucusItem, GreenCrystalItem, GlassItem;
    Engine::Ref<Engine::GameObject> AtkSystem, SkillSystem, ComboSystem;

    void Reflect(Engine::FieldVisitor& v) override;

    // Shows `obj` and hides the other panels; with none, or one outside the group, all are hidden.
    void SetState(const Engine::GameObject* obj);
    // For buttons in the scene: the panel by its object name ("" hides all).
    void SetStateByName(const std::string& name);

    // The eleven references in their order.
    std::array<Engine::Ref<Engine::GameObject>*, 11> Panels();
};

}  // namespace Game
