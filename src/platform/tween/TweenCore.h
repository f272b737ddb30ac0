#pragma once
// TweenCore: the state of one tween, shared by the manager's list and every Tween handle to it.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

#include "platform/core/AnimationCurve.h"
#include "platform/core/Object.h"
#include "platform/core/SmallPool.h"
#include "platform/tween/Ease.h"
#include "platform/tween/TweenCallback.h"
#include "platform/tween/TweenDriver.h"

namespace Engine {

class TweenCore {
  public:
    using Callback = TweenCallback::Ptr;

    // A null target means the tween belongs to nothing and runs until it ends. The driver comes next,
    // with EmplaceDriver.
    TweenCore(Object* target, float duration);
    ~TweenCore() { DestroyDriver(); }
    TweenCore(const TweenCore&) = delete;
    TweenCore& operator=(const TweenCore&) = delete;

    // Drivers up to this size live in the core itself, on the lines the manager's pass reads anyway;
    // a larger one is held from a block of its own.
    static constexpr std::size_t kDriverBytes = 56;
    template <class D, class... A>
    void EmplaceDriver(A&&... args) {
        static_assert(std::is_base_of_v<TweenDriver, D>);
        DestroyDriver();
        if constexpr (sizeof(D) <= kDriverBytes && alignof(D) <= alignof(void*))
            driver_ = ::new (static_cast<void*>(driverStorage_)) D(std::forward<A>(args)...);
        else
            driver_ = ::new (static_cast<void*>(driverStorage_))
                HeldDriver(MakePooled<D>(std::forward<A>(args)...));
    }

    // Active until it completes or is killed; a destroyed target or link makes it inactive at once.
    bool IsActive() const { return active_ && TargetAlive(); }
    // Completed or killed (a destroyed target alone does not stop it until its next update).
    bool Stopped() const { return !active_; }
    void Advance(float deltaTime, float unscaledDeltaTime);
    void Kill(bool complete);
    // Ends without a single callback: the callbacks may capture what was destroyed.
    void KillQuietly();

    void SetEase(Ease ease) {
        ease_ = ease;
        curve_.reset();
        hasCurve_ = false;
    }
    void SetCurve(const AnimationCurve& curve) {
        curve_ = MakePooled<const AnimationCurve>(curve);
        hasCurve_ = true;
    }
    void SetUnscaled(bool unscaled) { unscaled_ = unscaled; }
    void SetDelay(float seconds) { delayLeft_ = seconds > 0 ? seconds : 0; }
    void SetOnUpdate(Callback f) {
        onUpdate_ = std::move(f);
        hasOnUpdate_ = onUpdate_ != nullptr;
    }
    void SetOnComplete(Callback f) { onComplete_ = std::move(f); }
    void SetOnKill(Callback f) { onKill_ = std::move(f); }
    void SetLink(const Object& owner) {
        link_ = owner.LifeRecord();
        linkLife_ = link_.get();
    }

    // The target, and the owner the tween is linked to, are both still there.
    bool TargetAlive() const {
        return (!targetLife_ || targetLife_->object != nullptr) &&
               (!linkLife_ || linkLife_->object != nullptr);
    }
    const Life* TargetLife() const { return targetLife_; }
    // The manager's count of tweens that stopped being active through Finish, Kill or KillQuietly.
    void CountEndingsIn(std::uint64_t* endings) { endings_ = endings; }
    // What the manager's pass reads of the next tweens before it reaches them, so that their memory is
    // on its way while it works on the current one.
    void PrefetchCore() const {
        __builtin_prefetch(this);
        __builtin_prefetch(reinterpret_cast<const char*>(this) + 64);
        __builtin_prefetch(driverStorage_ + kDriverBytes - 1);
    }
    void PrefetchRecords() const { __builtin_prefetch(targetLife_); }
    // Then the target itself, once its record is there.
    void PrefetchTarget() const {
        if (targetLife_) __builtin_prefetch(targetLife_->object);
    }

  private:
    // A driver made elsewhere, or one too large to live in the core.
    class HeldDriver final : public TweenDriver {
      public:
        explicit HeldDriver(std::shared_ptr<TweenDriver> d) : d_(std::move(d)) {}
        void Apply(float progress) override { d_->Apply(progress); }
        void ApplyEnd() override { d_->ApplyEnd(); }

      private:
        std::shared_ptr<TweenDriver> d_;
    };

    void DestroyDriver() {
        if (TweenDriver* d = driver_) {
            driver_ = nullptr;
            d->~TweenDriver();
        }
    }
    float Progress(float t) const;
    void Finish(bool natural);
    // Runs a callback from a copy of its pointer: the callback may replace itself or kill the tween.
    bool Fire(const Callback& cb);
    void Release();
    void Deactivate() {
        if (active_ && endings_) ++*endings_;
        active_ = false;
    }
    // The driver's Apply or ApplyEnd; a kill from inside lets go of the driver only once it returns.
    template <class F>
    void RunDriver(F&& f);

    // What every frame reads comes first, the driver with it (PrefetchCore).
    bool active_ = true;
    bool unscaled_ = false;
    bool applying_ = false;       // the driver runs: a kill from inside it lets go of the driver after
    bool releaseDriver_ = false;  // killed while the driver ran
    bool hasOnUpdate_ = false;    // onUpdate_ is set (known without reaching for it)
    bool hasCurve_ = false;       // curve_ is set, likewise
    Ease ease_ = Ease::OutQuad;
    float duration_;
    Life* targetLife_ = nullptr;  // target_'s record; null: no target
    Life* linkLife_ = nullptr;    // link_'s record; null: linked to nothing but the target
    double elapsed_ = 0;          // double: sixty 1/60 s frames make exactly one second
    double delayLeft_ = 0;
    TweenDriver* driver_ = nullptr;  // in driverStorage_; null once let go of
    std::uint64_t* endings_ = nullptr;
    alignas(void*) unsigned char driverStorage_[kDriverBytes];
    std::shared_ptr<const AnimationCurve> curve_;
    Callback onUpdate_;
    std::shared_ptr<Life> target_;
    std::shared_ptr<Life> link_;
    Callback onComplete_, onKill_;
};

}  // namespace Engine
