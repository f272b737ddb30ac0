#pragma once
#include "frame/Status.h"
#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/StaticReset.h"

namespace Game {

// What the floors below the stage read and call on the stage controller (RunDemoV2, in stage/): the
// stage phase, the character, the level's item count and the switch to the battle HUD. The phase is
// process-wide so that it survives a stage reload.
class RunDemoBase : public Engine::Component {
  public:
    static inline Engine::Ref<RunDemoBase> runDemo{"RunDemoV2.runDemo"};
    static inline Status status = Status::Tutorial;
    static inline Engine::StaticReset resetRunDemo{Engine::ResetScope::Process, [] {
                                                       status = Status::Tutorial;
                                                       runDemo.Reset();
                                                   }};

    Engine::Ref<Engine::GameObject> Player;
    float MaxItem = 0;
    float GetItem = 0;
    bool StartHit = false;

    // Hides the running and results panels and shows the battle HUD.
    virtual void UI_Swich_HitBoss() = 0;
};

}  // namespace Game
