#pragma once
#include "frame/Status.h"
#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/data/FieldVisitor.h"

namespace Game {

class InFinish;
struct FinishData;

// The stage controller: owns the stage phase, carries the character right while running, lets the
// camera follow it, counts the level's items and switches the three HUD panels.
class RunDemoV2 : public Engine::Component {
    AR_COMPONENT(RunDemoV2)
  public:
    static inline Engine::Ref<RunDemoV2> runDemo{"RunDemoV2.runDemo"};
    static inline Status status = Status::Tutorial;

    float MoveSpeed = 0;
    float NowSpeed = 0;
    Engine::Ref<Engine::GameObject> Player;
    float CameraMoveSpeed = 0;
    float MaxItem = 0;
    float GetItem = 0;
    bool StartHit = false;
    Engine::Ref<Engine::GameObject> UI_InRunnig;
    Engine::Ref<Engine::GameObject> UI_HitBoss;
    Engine::Ref<InFinish> UI_Finish;

    void Reflect(Engine::FieldVisitor& v) override;

    void UI_Swich_HitBoss();
    void UISwichUI_Finish(const FinishData& finishData);
    void LevelSetting();
    // The character died in the run and has come to rest: the play ends on the results panel with
    // its counters, as a battle death does.
    void RunnerDeathEnd();

  protected:
    void Start() override;
    void FixedUpdate() override;

  private:
    Engine::Vector3 CamaraPos;
    float Y_lock = 0;
};

}  // namespace Game
