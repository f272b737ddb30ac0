#pragma once
// Tween: a cheap, copyable handle to one tween run by the World's TweenManager. A default handle is
// "none". The setters chain: DOMove(t, end, 0.3f).SetEase(Ease::OutBack).OnComplete(...).
//
// Natural end: the end value exactly, OnUpdate, OnComplete, OnKill. Kill(false) stops where it is and
// calls OnKill only; Kill(true) jumps to the end value, then OnComplete and OnKill. Once the target (or the
// owner it is linked to, SetLink) is destroyed the tween ends without any callback. A handle kept in a field
// works as a "running" flag when the end handler sets it back to none.
#include <functional>
#include <memory>

#include "platform/task/Awaitables.h"
#include "platform/tween/Ease.h"
#include "platform/tween/TweenCallback.h"

namespace Engine {

class AnimationCurve;
class Object;
class TweenCore;

class Tween {
  public:
    Tween() noexcept = default;
    explicit Tween(std::shared_ptr<TweenCore> core) noexcept : core_(std::move(core)) {}

    explicit operator bool() const noexcept { return core_ != nullptr; }
    bool IsNone() const noexcept { return core_ == nullptr; }
    // False once finished or killed (and for none).
    bool IsActive() const;

    // Default: Ease::OutQuad.
    Tween& SetEase(Ease ease);
    // The curve maps normalised time 0..1 to progress.
    Tween& SetEase(const AnimationCurve& curve);
    // True: runs on unscaled time (menus while the game is paused).
    Tween& SetUpdate(bool unscaledTime);
    Tween& SetDelay(float seconds);
    template <class F>
    Tween& OnUpdate(F&& callback) {
        if (Active()) SetHandler(Handler::Update, TweenCallback::Make(std::forward<F>(callback)));
        return *this;
    }
    template <class F>
    Tween& OnComplete(F&& callback) {
        if (Active()) SetHandler(Handler::Complete, TweenCallback::Make(std::forward<F>(callback)));
        return *this;
    }
    template <class F>
    Tween& OnKill(F&& callback) {
        if (Active()) SetHandler(Handler::Kill, TweenCallback::Make(std::forward<F>(callback)));
        return *this;
    }
    // Links the tween to `owner` as well as its target: once either is destroyed the tween ends
    // without a callback. For callbacks that capture an object other than the target.
    Tween& SetLink(const Object& owner);

    // Killing an inactive tween does nothing.
    void Kill(bool complete = false) const;

    // Awaiting ends at the frame point after the tween has ended (completed or killed); at once for a
    // tween that is none or already inactive.
    SchedulerWait AwaitCompletion(CancellationToken token = {}) const;
    SchedulerWait operator co_await() const { return AwaitCompletion(); }

    bool operator==(const Tween& o) const noexcept { return core_ == o.core_; }
    const std::shared_ptr<TweenCore>& Core() const noexcept { return core_; }

  private:
    enum class Handler { Update, Complete, Kill };
    // A handler is only taken while the tween runs.
    bool Active() const { return core_ && IsActive(); }
    void SetHandler(Handler which, TweenCallback::Ptr callback);

    std::shared_ptr<TweenCore> core_;
};

}  // namespace Engine
