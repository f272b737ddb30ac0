/*
 * Forwards the calls of a tween handle to the core it shares with its copies, and turns the
 * tween's end into a wait for coroutines. On a none handle the setters and Kill do nothing, so a
 * chain of calls needs no check.
 */
#include "platform/tween/Tween.h"

#include "platform/core/SmallPool.h"
#include "platform/tween/TweenCore.h"

namespace Engine {

namespace {

class TweenEndWait : public WaitNode {
  public:
    // Shares ownership of the core, so its state can still be read at a later frame point when
    // every handle is gone.
    explicit TweenEndWait(std::shared_ptr<TweenCore> core) : core_(std::move(core)) {}
    bool ReadyNow() override { return Ended(); }
    bool Poll(const FrameStep&) override { return Ended(); }
    bool SkipsCurrentFrame() const override { return false; }

  private:
    bool Ended() const { return !core_ || !core_->IsActive(); }
    std::shared_ptr<TweenCore> core_;
};

}  // namespace

bool Tween::IsActive() const {
    return core_ && core_->IsActive();
}

Tween& Tween::SetEase(Ease ease) {
    if (core_) core_->SetEase(ease);
    return *this;
}

Tween& Tween::SetEase(const AnimationCurve& curve) {
    if (core_) core_->SetCurve(curve);
    return *this;
}

Tween& Tween::SetUpdate(bool unscaledTime) {
    if (core_) core_->SetUnscaled(unscaledTime);
    return *this;
}

Tween& Tween::SetDelay(float seconds) {
    if (core_) core_->SetDelay(seconds);
    return *this;
}

// Needs a non-null core_: the public templates check Active() before they call this.
void Tween::SetHandler(Handler which, TweenCallback::Ptr callback) {
    if (which == Handler::Update)
        core_->SetOnUpdate(std::move(callback));
    else if (which == Handler::Complete)
        core_->SetOnComplete(std::move(callback));
    else
        core_->SetOnKill(std::move(callback));
}

Tween& Tween::SetLink(const Object& owner) {
    // Unlike the ease, update and delay setters, this one also skips a core that has already
    // ended.
    if (core_ && core_->IsActive()) core_->SetLink(owner);
    return *this;
}

void Tween::Kill(bool complete) const {
    // Hold the core: an OnKill that resets the field this handle lives in must not free it mid-call.
    if (const auto core = core_) core->Kill(complete);
}

SchedulerWait Tween::AwaitCompletion(CancellationToken token) const {
    // A none tween gives a node with a null core, which counts as ended. The scheduler looks at
    // the token before it polls, so a cancellation wins over a tween that ended before the same
    // frame point.
    auto node = MakePooled<TweenEndWait>(core_);
    node->token = std::move(token);
    return SchedulerWait(std::move(node));
}

}  // namespace Engine
