#pragma once
#include "frame/RunDemoBase.h"
#include "platform/core/StaticReset.h"
#include "platform/data/FieldVisitor.h"

namespace Game {

class InFinish;
struct FinishData;

// The stage controller: owns the stage phase, carries the character right while running, lets the
// camera follow it, counts the level's items and switches the three HUD panels.
// The battle's finished event brings the results panel up (UISwichUI_Finish).
class RunDemoV2 : public RunDemoBase {
    AR_COMPONENT(RunDemoV2)
  public:
    // The same controller as RunDemoBase::runDemo, typed for the stage and the floors above it.
    static inline Engine::Ref<RunDemoV2> runDemo{"RunDemoV2.runDemo"};
    static inline Engine::StaticReset resetRunDemoV2{Engine::ResetScope::Process, [] { runDemo.Reset(); }};

    float MoveSpeed = 0;
    float NowSpeed = 0;
    float CameraMoveSpeed = 0;
    Engine::Ref<Engine::GameObject> UI_InRunnig;
    Engine::Ref<Engine::GameObject> UI_HitBoss;
    Engine::Ref<InFinish> UI_Finish;

    void Reflect(Engine::FieldVisitor& v) override;

    void UI_Swich_HitBoss() override;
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
