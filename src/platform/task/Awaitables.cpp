/*
 * Builds the waits that coroutines co_await. Each factory wraps a WaitNode in a SchedulerWait;
 * await_ready settles waits that need no suspension, and otherwise Suspend registers the node with
 * the promise's scheduler, which polls it. The node is shared between awaiter and scheduler and
 * carries the outcome, cancelled or failed, back to await_resume.
 */
#include "platform/task/Awaitables.h"

#include <stdexcept>

#include "platform/core/SmallPool.h"
#include "platform/core/World.h"
#include "platform/task/TaskScheduler.h"

namespace Engine {

namespace {

class NextFrameWait : public WaitNode {
  public:
    // Ready at the first poll; the wait for a new frame comes from when the scheduler first polls
    // the node.
    bool Poll(const FrameStep&) override { return true; }
};

class DelayWait : public WaitNode {
  public:
    DelayWait(double seconds, DelayType type) : seconds_(seconds), type_(type) {}
    bool Poll(const FrameStep& step) override {
        elapsed_ += type_ == DelayType::Realtime ? step.unscaledDeltaTime : step.deltaTime;
        // The tolerance absorbs float frame steps: six 1/60 s frames make 100 ms.
        return elapsed_ + 1e-6 >= seconds_;
    }

  private:
    double seconds_;
    DelayType type_;
    double elapsed_ = 0;
};

class FrameCountWait : public WaitNode {
  public:
    // Clamped to 1, since the first poll is the earliest possible end. With 3, Poll returns true
    // on its third call.
    explicit FrameCountWait(int frames) : frames_(frames < 1 ? 1 : frames) {}
    bool Poll(const FrameStep&) override { return ++seen_ >= frames_; }

  private:
    int frames_;
    int seen_ = 0;
};

class PredicateWait : public WaitNode {
  public:
    PredicateWait(std::function<bool()> predicate, bool until)
        : predicate_(std::move(predicate)), until_(until) {
        if (!predicate_) throw std::invalid_argument("WaitUntil/WaitWhile needs a predicate");
    }
    // until_ is the answer being waited for: true for WaitUntil, false for WaitWhile.
    bool ReadyNow() override { return predicate_() == until_; }
    bool Poll(const FrameStep&) override { return predicate_() == until_; }

  private:
    std::function<bool()> predicate_;
    bool until_;
};

class OperationWait : public WaitNode {
  public:
    explicit OperationWait(std::shared_ptr<AsyncOperation> op) : op_(std::move(op)) {
        if (!op_) throw std::invalid_argument("WaitForOperation needs an operation");
    }
    bool ReadyNow() override { return op_->isDone; }
    bool Poll(const FrameStep&) override { return op_->isDone; }
    // Lets an operation that finishes later in this frame end the wait at this frame's own frame
    // point.
    bool SkipsCurrentFrame() const override { return false; }

  private:
    std::shared_ptr<AsyncOperation> op_;
};

template <class W, class... A>
SchedulerWait Make(CancellationToken token, A&&... args) {
    auto node = MakePooled<W>(std::forward<A>(args)...);
    node->token = std::move(token);
    return SchedulerWait(std::move(node));
}

}  // namespace

// The coroutine frame may be destroyed while the scheduler still shares the node. Clearing both
// pointers leaves it nothing dangling to resume. A moved-from wait has no node.
SchedulerWait::~SchedulerWait() {
    if (node_) {
        node_->handle = nullptr;
        node_->promise = nullptr;
    }
}

bool SchedulerWait::await_ready() {
    if (!node_) throw std::logic_error("awaiting a wait that was moved from");
    // Checked before ReadyNow, so a cancelled token wins over a condition that already holds and
    // the predicate is not called. Returning true skips suspension, and await_resume then throws.
    if (node_->token.IsCancellationRequested()) {
        node_->canceled = true;
        return true;
    }
    return node_->ReadyNow();
}

void SchedulerWait::Suspend(std::coroutine_handle<> h, TaskPromiseBase& promise) {
    TaskScheduler* scheduler = promise.Scheduler();
    if (!scheduler) throw std::logic_error("no World is running to resume this wait");
    // The node is filled in completely before Register makes it visible to the scheduler.
    node_->handle = h;
    node_->promise = &promise;
    node_->canceled = false;
    node_->error = nullptr;
    scheduler->Register(node_);
}

void SchedulerWait::await_resume() {
    if (node_->canceled) throw OperationCanceled();
    // Carries a failure recorded in the node, such as an exception from a predicate, into the
    // awaiting coroutine.
    if (node_->error) std::rethrow_exception(node_->error);
}

SchedulerWait NextFrame(CancellationToken token) {
    return Make<NextFrameWait>(std::move(token));
}

SchedulerWait Delay(int milliseconds, DelayType type, CancellationToken token) {
    // Dividing by 1000.0 keeps the fraction: 250 ms becomes 0.25 s, where integer division would
    // give 0.
    return Make<DelayWait>(std::move(token), milliseconds / 1000.0, type);
}

SchedulerWait Delay(int milliseconds, CancellationToken token) {
    return Delay(milliseconds, DelayType::Scaled, std::move(token));
}

SchedulerWait DelayFrame(int frames, CancellationToken token) {
    return Make<FrameCountWait>(std::move(token), frames);
}

SchedulerWait WaitUntil(std::function<bool()> predicate, CancellationToken token) {
    return Make<PredicateWait>(std::move(token), std::move(predicate), true);
}

SchedulerWait WaitWhile(std::function<bool()> predicate, CancellationToken token) {
    return Make<PredicateWait>(std::move(token), std::move(predicate), false);
}

SchedulerWait WaitForOperation(std::shared_ptr<AsyncOperation> op, CancellationToken token) {
    return Make<OperationWait>(std::move(token), std::move(op));
}

}  // namespace Engine
