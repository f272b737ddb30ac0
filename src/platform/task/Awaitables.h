#pragma once
// What a Task can wait for. Every wait here ends at a frame point (after Update and the tweens, before
// LateUpdate), never in the middle of other code. A wait given a cancelled token ends by throwing
// OperationCanceled into the awaiting coroutine: at once if the token is already cancelled when
// awaited, otherwise at the next frame point.
#include <coroutine>
#include <functional>
#include <memory>
#include <type_traits>

#include "platform/task/Cancellation.h"
#include "platform/task/Task.h"
#include "platform/task/WaitNode.h"

namespace Engine {

struct AsyncOperation;
class Object;

enum class DelayType {
    Scaled,    // game time: stops while the time scale is 0
    Realtime,  // unscaled time
};

// The awaiter of the scheduler's waits. Awaited once, inside a Task coroutine.
class [[nodiscard]] SchedulerWait {
  public:
    explicit SchedulerWait(std::shared_ptr<WaitNode> node) noexcept : node_(std::move(node)) {}
    SchedulerWait(SchedulerWait&&) noexcept = default;
    SchedulerWait& operator=(SchedulerWait&&) = delete;
    ~SchedulerWait();

    bool await_ready();
    template <class P>
    void await_suspend(std::coroutine_handle<P> h) {
        static_assert(std::is_base_of_v<TaskPromiseBase, P>,
                      "engine waits are awaited inside Task coroutines");
        Suspend(h, h.promise());
    }
    void await_resume();

  private:
    void Suspend(std::coroutine_handle<> h, TaskPromiseBase& promise);
    std::shared_ptr<WaitNode> node_;
};

// The next frame's frame point (never the current frame's).
SchedulerWait NextFrame(CancellationToken token = {});
// The first frame point where the frame time accumulated since the await reaches the delay. The
// frame the await happens in does not count; a delay of 0 or less is the next frame.
SchedulerWait Delay(int milliseconds, DelayType type = DelayType::Scaled, CancellationToken token = {});
SchedulerWait Delay(int milliseconds, CancellationToken token);
// The frame point `frames` frames later (1 is the next frame; 0 or less also means the next frame).
SchedulerWait DelayFrame(int frames, CancellationToken token = {});
// Goes on at once when the predicate already holds; otherwise it is checked at each frame point from
// the next frame on. An exception from the predicate is rethrown in the awaiting coroutine.
SchedulerWait WaitUntil(std::function<bool()> predicate, CancellationToken token = {});
SchedulerWait WaitWhile(std::function<bool()> predicate, CancellationToken token = {});
// The first frame point at which the operation is done (at once if it already is).
SchedulerWait WaitForOperation(std::shared_ptr<AsyncOperation> op, CancellationToken token = {});
inline SchedulerWait operator co_await(std::shared_ptr<AsyncOperation> op) {
    return WaitForOperation(std::move(op));
}

// `co_await BindOwner(obj)`: the running task also belongs to `obj` from now on. Never suspends.
class [[nodiscard]] BindOwnerAwaiter {
  public:
    explicit BindOwnerAwaiter(Object& owner) noexcept : owner_(owner) {}
    bool await_ready() const noexcept { return false; }
    template <class P>
    bool await_suspend(std::coroutine_handle<P> h) {
        static_assert(std::is_base_of_v<TaskPromiseBase, P>, "BindOwner is awaited inside Task coroutines");
        h.promise().AddOwner(owner_);
        return false;
    }
    void await_resume() const noexcept {}

  private:
    Object& owner_;
};

inline BindOwnerAwaiter BindOwner(Object& owner) {
    return BindOwnerAwaiter(owner);
}

}  // namespace Engine
