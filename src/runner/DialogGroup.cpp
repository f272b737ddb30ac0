/*
 * Switches a fixed set of panels so that at most one is active. SetStateByName looks up a panel by
 * object name and passes it to SetState, which goes through the list from Panels().
 */
#include "runner/DialogGroup.h"

namespace Game {

void DialogGroup::Reflect(Engine::FieldVisitor& v) {
    v.Field("SpeedDialog", SpeedDialog);
    v.Field("OnFlyDialog", OnFlyDialog);
    v.Field("ItemUpDialog", ItemUpDialog);
    v.Field("woodItem", woodItem);
    v.Field("IronItem", IronItem);
    v.Field("MucusItem", MucusItem);
    v.Field("GreenCrystalItem", GreenCrystalItem);
    v.Field("GlassItem", GlassItem);
    v.Field("AtkSystem", AtkSystem);
    v.Field("SkillSystem", SkillSystem);
    v.Field("ComboSystem", ComboSystem);
}

// Points at the members themselves, so the result is valid only while this component lives.
std::array<Engine::Ref<Engine::GameObject>*, 11> DialogGroup::Panels() {
    return {&SpeedDialog,      &OnFlyDialog, &ItemUpDialog, &woodItem,    &IronItem,   &MucusItem,
            &GreenCrystalItem, &GlassItem,   &AtkSystem,    &SkillSystem, &ComboSystem};
}

// Unset references are skipped; a null `obj` matches no panel, so all go inactive.
void DialogGroup::SetState(Engine::GameObject* obj) {
    for (Engine::Ref<Engine::GameObject>* panel : Panels())
        if (Engine::GameObject* p = panel->Get()) p->SetActive(p == obj);
}

// If two panels share a name, the later one in Panels() order wins.
void DialogGroup::SetStateByName(const std::string& name) {
    Engine::GameObject* found = nullptr;
    for (Engine::Ref<Engine::GameObject>* panel : Panels())
        if (Engine::GameObject* p = panel->Get(); p && !name.empty() && p->name() == name) found = p;
    SetState(found);
}

}  // namespace Game
