#pragma once
#include "platform/core/Component.h"
#include "platform/data/FieldVisitor.h"
#include "platform/render/Image.h"
#include "platform/task/Cancellation.h"
#include "platform/task/Task.h"
#include "platform/tween/Tween.h"

namespace Game {

// The enemy's hit points, with a damage bar that lags behind until the hits stop for half a second.
class BossHpBar : public Engine::Component {
    AR_COMPONENT(BossHpBar)
  public:
    void Reflect(Engine::FieldVisitor& v) override {
        v.Field("DamageBar", DamageBar);
        v.Field("HpBar", HpBar);
    }

    void SetHpBarMoveTo(float x);
    // Debug aid: one tenth down from where the bar is.
    void Test() { SetHpBarMoveTo(HpBar->fillAmount() - 0.1f); }

  private:
    Engine::Task<> SetDamageBarMoveTo(float x);

    Engine::Ref<Engine::Image> DamageBar;
    Engine::Ref<Engine::Image> HpBar;
    Engine::Tween hpTweeen;
    Engine::Tween damageTween;
    bool hasCancellation_ = false;
    Engine::CancellationTokenSource cancellationTokenSource;
};

}  // namespace Game
