#include "platform/tween/TweenCore.h"
#include "platform/core/SmallPool.h"

namespace Engine {

TweenCore::TweenCore(Object* target, float duration) : duration_(duration > 0 ? duration : 0) {
    if (target) {
        target_ = target->LifeRecord();
        targetLife_ = target_.get();
    }
}

template <class F>
void TweenCore::RunDriver(F&& f) {
    // No copy of the driver's pointer per call: a kill from inside leaves it to the outermost call.
    struct Guard {
        TweenCore& core;
        bool nested;
        ~Guard() {
            core.applying_ = nested;
            if (!nested && core.releaseDriver_) {
                core.releaseDriver_ = false;
                core.DestroyDriver();
            }
        }
    } guard{*this, applying_};
    applying_ = true;
    f(*driver_);
}

float TweenCore::Progress(float t) const {
    if (hasCurve_) return curve_->empty() ? t : curve_->Evaluate(t);  // an empty curve is a straight line
    return EvaluateEase(ease_, t);
}

void TweenCore::Advance(float deltaTime, float unscaledDeltaTime) {
    if (!active_) return;
    if (!TargetAlive()) {
        KillQuietly();
        return;
    }
    double step = unscaled_ ? unscaledDeltaTime : deltaTime;
    if (delayLeft_ > 0) {
        delayLeft_ -= step;
        if (delayLeft_ > 0) return;
        step = -delayLeft_;  // the rest of the frame counts towards the tween
        delayLeft_ = 0;
    }
    elapsed_ += step;
    if (elapsed_ >= duration_) {
        Finish(true);
        return;
    }
    const float p = Progress(static_cast<float>(elapsed_ / duration_));
    RunDriver([p](TweenDriver& d) { d.Apply(p); });
    if (!active_) return;
    if (!TargetAlive()) {
        KillQuietly();
        return;
    }
    if (hasOnUpdate_) Fire(onUpdate_);  // without one, Fire would only check the target again
}

void TweenCore::Finish(bool natural) {
    // The end value exactly; a curve that does not end at 1 (a punch) lands where it ends.
    const float p = Progress(1);
    if (p == 1)
        RunDriver([](TweenDriver& d) { d.ApplyEnd(); });
    else
        RunDriver([p](TweenDriver& d) { d.Apply(p); });
    if (natural && (!Fire(onUpdate_) || !active_)) return;  // killed or destroyed from OnUpdate
    Deactivate();
    if (Fire(onComplete_)) Fire(onKill_);
    Release();
}

void TweenCore::Kill(bool complete) {
    if (!active_) return;
    if (!TargetAlive()) {
        KillQuietly();
        return;
    }
    if (complete) {
        Finish(false);
        return;
    }
    Deactivate();
    Fire(onKill_);
    Release();
}

void TweenCore::KillQuietly() {
    Deactivate();
    Release();
}

bool TweenCore::Fire(const Callback& cb) {
    if (cb) {
        const Callback keep = cb;
        (*keep)();
    }
    if (TargetAlive()) return true;
    KillQuietly();
    return false;
}

void TweenCore::Release() {
    // Callbacks often capture handles to this very tween: letting go of them breaks the cycle.
    if (applying_)
        releaseDriver_ = true;
    else
        DestroyDriver();
    onUpdate_.reset();
    hasOnUpdate_ = false;
    onComplete_.reset();
    onKill_.reset();
}

}  // namespace Engine
