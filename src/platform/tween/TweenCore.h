#pragma once
// TweenCore: the state of one tween, shared by the manager's list and every Tween handle to it.
#include <functional>
#include <memory>

#include "platform/core/AnimationCurve.h"
#include "platform/core/Object.h"
#include "platform/tween/Ease.h"
#include "platform/tween/TweenCallback.h"
#include "platform/tween/TweenDriver.h"

namespace Engine {

class TweenCore {
  public:
    using Callback = TweenCallback::Ptr;

    // A null target means the tween belongs to nothing and runs until it ends.
    TweenCore(Object* target, float duration, std::shared_ptr<TweenDriver> driver);

    // Active until it completes or is killed; a destroyed target or link makes it inactive at once.
    bool IsActive() const { return active_ && TargetAlive(); }
    void Advance(float deltaTime, float unscaledDeltaTime);
    void Kill(bool complete);
    // Ends without a single callback: the callbacks may capture what was destroyed.
    void KillQuietly();

    void SetEase(Ease ease) {
        ease_ = ease;
        curve_.reset();
    }
    void SetCurve(const AnimationCurve& curve) { curve_ = MakePooled<const AnimationCurve>(curve); }
    void SetUnscaled(bool unscaled) { unscaled_ = unscaled; }
    void SetDelay(float seconds) { delayLeft_ = seconds > 0 ? seconds : 0; }
    void SetOnUpdate(Callback f) { onUpdate_ = std::move(f); }
    void SetOnComplete(Callback f) { onComplete_ = std::move(f); }
    void SetOnKill(Callback f) { onKill_ = std::move(f); }
    void SetLink(const Object& owner) { link_ = owner.LifeRecord(); }

    // The target, and the owner the tween is linked to, are both still there.
    bool TargetAlive() const {
        return (!hasTarget_ || target_->object != nullptr) && (!link_ || link_->object != nullptr);
    }
    const Life* TargetLife() const { return target_.get(); }

  private:
    float Progress(float t) const;
    void Finish(bool natural);
    // Runs a callback from a copy of its pointer: the callback may replace itself or kill the tween.
    bool Fire(const Callback& cb);
    void Release();

    std::shared_ptr<Life> target_;
    bool hasTarget_ = false;
    std::shared_ptr<Life> link_;  // null: linked to nothing but the target
    float duration_;
    double elapsed_ = 0;  // double: sixty 1/60 s frames make exactly one second
    double delayLeft_ = 0;
    bool unscaled_ = false;
    bool active_ = true;
    Ease ease_ = Ease::OutQuad;
    std::shared_ptr<const AnimationCurve> curve_;
    std::shared_ptr<TweenDriver> driver_;
    Callback onUpdate_, onComplete_, onKill_;
};

}  // namespace Engine
