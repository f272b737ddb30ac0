#pragma once
#include <functional>

#include "platform/anim/Animation.h"
#include "platform/core/AnimationCurve.h"
#include "platform/core/Component.h"
#include "platform/data/FieldVisitor.h"
#include "platform/data/Prefab.h"
#include "platform/fx/ParticleSystem.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/task/Task.h"
#include "platform/tween/Tween.h"

namespace Game {

// The enemy's aim marker: it travels to the character's aim point, fades in, and the attack lands
// unless the character's attack breaks it off first. The marker is drawn only once the enemy has begun
// aiming and while the character lives: not during the enemy's approach, nor behind the results.
class Aim : public Engine::Component {
    AR_COMPONENT(Aim)
  public:
    Engine::Ref<Engine::Animation> ani;
    Engine::AnimationCurve fadeCurve = Engine::AnimationCurve::EaseInOut();
    Engine::Ref<Engine::SpriteRenderer> spriteRenderer;
    Engine::Prefab<Engine::ParticleSystem> aimBreakEffect;
    Engine::Tween moveTween;
    bool aimingSuccessful = false;

    void Reflect(Engine::FieldVisitor& v) override;

    bool isPlaying() const { return !moveTween.IsNone() && moveTween.IsActive(); }

    // Complete on return: the run goes on by itself on its tweens.
    Engine::Task<> StartAiming(Engine::Transform& origanPosition, Engine::Transform& target,
                               float aimingCostTime, std::function<void()> onCompleteCallBack);
    void BreakAiming();
    void SetActive(bool value);

  protected:
    void Awake() override { LateUpdate(); }
    void LateUpdate() override;

  private:
    void SetAlpha(float alpha);
    bool aimed_ = false;  // a run has begun since the enemy came up
};

}  // namespace Game
