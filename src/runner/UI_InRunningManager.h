#pragma once
#include "platform/core/Component.h"
#include "platform/core/StaticReset.h"
#include "platform/core/Transform.h"
#include "platform/render/Image.h"
#include "platform/render/Text.h"

namespace Game {

// The running HUD: the distance bar with the character's marker, and the item bar. The item count as
// a number is ours, beside the bar, so that a player reads it at a glance (the character writes its
// hit points beside its own bar).
class UI_InRunningManager : public Engine::Component {
    AR_COMPONENT(UI_InRunningManager)
  public:
    static inline Engine::Ref<UI_InRunningManager> inRunningManager{"UI_InRunningManager.inRunningManager"};
    static inline Engine::StaticReset resetInstance{Engine::ResetScope::Process,
                                                    [] { inRunningManager.Reset(); }};

    // The marker travels this many screen units from the bar's start to its end.
    static constexpr float kMarkerTravel = 685;

    Engine::Ref<Engine::Image> ItemBar{"UI_InRunningManager.ItemBar"};
    Engine::Ref<Engine::Image> RunningBar{"UI_InRunningManager.RunningBar"};
    Engine::Ref<Engine::Transform> LvEnd{"UI_InRunningManager.LvEnd"};
    Engine::Ref<Engine::Transform> UI_PlayerProgress{"UI_InRunningManager.UI_PlayerProgress"};
    float NowDis = 0;
    // Optional label: "3 / 12" beside the item bar.
    Engine::Ref<Engine::Text> ItemText;

    void Reflect(Engine::FieldVisitor& v) override;

    void SetItemBar();
    void UpDateDistens();
    float MaxDis() const { return MaxDis_; }

  protected:
    void Start() override;
    void Update() override;

  private:
    float CharacterDistance() const;
    void UpdateLabels();
    float MaxDis_ = 0;
};

}  // namespace Game
