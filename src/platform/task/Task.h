#pragma once
// Task<T>: the game's coroutine type. A task starts eagerly: calling the coroutine runs it until its
// first real wait. `co_await task` gives its value (or rethrows its exception); `Forget()` lets it run
// unobserved, owned by the scheduler, with an escaping exception going to the log.
//
// Ownership: a coroutine that is a member function of a Component belongs to that component (so does
// one whose first parameter is a Component reference); `co_await BindOwner(obj)` adds an owner by hand.
// Once an owner is destroyed, the task is dropped at its next resumption: it never runs again, nor does
// any coroutine awaiting it. A task without owners lives until it ends.
#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/core/Component.h"

namespace Engine {

class TaskScheduler;
template <class T>
class Task;

// What every Task promise shares: owners, the awaiting parent, and how the frame is let go of.
class TaskPromiseBase {
  public:
    TaskPromiseBase();
    ~TaskPromiseBase();
    TaskPromiseBase(const TaskPromiseBase&) = delete;
    TaskPromiseBase& operator=(const TaskPromiseBase&) = delete;

    // Coroutine frames: short-lived sequences start every second, their memory is recycled by size.
    static void* operator new(std::size_t bytes) { return SmallPool::Allocate(bytes); }
    static void operator delete(void* p, std::size_t bytes) noexcept { SmallPool::Free(p, bytes); }

    struct FinalAwaiter {
        bool await_ready() const noexcept { return false; }
        template <class P>
        std::coroutine_handle<> await_suspend(std::coroutine_handle<P> h) noexcept {
            return h.promise().OnFinished();
        }
        void await_resume() const noexcept {}
    };

    std::suspend_never initial_suspend() const noexcept { return {}; }
    FinalAwaiter final_suspend() const noexcept { return {}; }
    void unhandled_exception() noexcept { exception_ = std::current_exception(); }

    void AddOwner(const Object& owner);
    bool OwnerDestroyed() const;
    bool IsDone() const { return done_; }
    bool IsDropped() const { return dropped_; }
    TaskScheduler* Scheduler() const { return scheduler_; }

    // Engine side (Task, its awaiter and the scheduler).

    // Marks `from` and every coroutine awaiting it, transitively, as dropped. When the scheduler owns
    // the top of that chain the whole chain is freed at once (this may free `from` itself).
    static void DropChain(TaskPromiseBase* from);
    // Final suspension: the next coroutine to run (the parent, or none).
    std::coroutine_handle<> OnFinished() noexcept;
    // The Task handle lets go of the frame: freed, handed to the coroutine awaiting it, or (unfinished
    // and unobserved) handed to the scheduler. `forget` is the explicit Forget() call.
    void Release(bool forget);
    // Returns true when this task was already dropped (the awaiter must then be dropped as well).
    bool LinkAwaiter(TaskPromiseBase& parent);
    // Returns true when the awaiter now owns the frame and must free it.
    bool UnlinkAwaiter() noexcept;
    void RethrowIfFailed();

  protected:
    std::coroutine_handle<> self_;

  private:
    friend class TaskScheduler;
    void LogEscaped() const noexcept;

    TaskScheduler* scheduler_ = nullptr;  // cleared when the scheduler goes away first
    TaskPromiseBase* parent_ = nullptr;   // the coroutine suspended on this task, if any
    PooledVector<std::shared_ptr<Life>> owners_;
    std::exception_ptr exception_;
    bool done_ = false;
    bool detached_ = false;  // owned by the scheduler: no Task handle refers to it
    bool dropped_ = false;
    bool ownedByAwaiter_ = false;
    bool observed_ = false;
    TaskPromiseBase* prevLive_ = nullptr;
    TaskPromiseBase* nextLive_ = nullptr;
};

template <class T>
class TaskPromise : public TaskPromiseBase {
  public:
    TaskPromise() = default;
    // Coroutine arguments arrive here; a member coroutine's first one is the object itself.
    template <class Self, class... Args>
    TaskPromise(Self& self, Args&...) {
        if constexpr (std::is_base_of_v<Component, std::remove_cvref_t<Self>>) AddOwner(self);
    }

    Task<T> get_return_object() noexcept;
    template <class U>
    void return_value(U&& v) {
        value_.emplace(std::forward<U>(v));
    }
    T& Result() {
        RethrowIfFailed();
        return *value_;
    }

  private:
    std::optional<T> value_;
};

template <>
class TaskPromise<void> : public TaskPromiseBase {
  public:
    TaskPromise() = default;
    template <class Self, class... Args>
    TaskPromise(Self& self, Args&...) {
        if constexpr (std::is_base_of_v<Component, std::remove_cvref_t<Self>>) AddOwner(self);
    }

    Task<void> get_return_object() noexcept;
    void return_void() const noexcept {}
    void Result() { RethrowIfFailed(); }
};

// The awaiter of `co_await task`. It lives in the awaiting frame for the whole wait.
template <class T>
class TaskAwaiter {
  public:
    explicit TaskAwaiter(std::coroutine_handle<TaskPromise<T>> h) noexcept : h_(h) {}
    TaskAwaiter(const TaskAwaiter&) = delete;
    TaskAwaiter& operator=(const TaskAwaiter&) = delete;
    ~TaskAwaiter() {
        if (linked_ && h_.promise().UnlinkAwaiter()) h_.destroy();
    }

    bool await_ready() const {
        if (!h_) throw std::logic_error("awaiting an empty task");
        return h_.promise().IsDone();
    }
    template <class P>
    void await_suspend(std::coroutine_handle<P> parent) {
        static_assert(std::is_base_of_v<TaskPromiseBase, P>, "tasks are awaited inside Task coroutines");
        const bool dropped = h_.promise().LinkAwaiter(parent.promise());  // throws when already awaited
        linked_ = true;
        // A dropped task never finishes, so its awaiter is dropped too. Last: this may free our frame.
        if (dropped) TaskPromiseBase::DropChain(&parent.promise());
    }
    T await_resume() {
        if constexpr (std::is_void_v<T>) {
            h_.promise().Result();
        } else {
            return std::move(h_.promise().Result());
        }
    }

  private:
    std::coroutine_handle<TaskPromise<T>> h_;
    bool linked_ = false;
};

template <class T = void>
class [[nodiscard]] Task {
  public:
    using promise_type = TaskPromise<T>;
    using Handle = std::coroutine_handle<promise_type>;

    Task() noexcept = default;
    Task(Task&& o) noexcept : h_(std::exchange(o.h_, nullptr)) {}
    Task& operator=(Task&& o) noexcept {
        if (this != &o) {
            Reset();
            h_ = std::exchange(o.h_, nullptr);
        }
        return *this;
    }
    ~Task() { Reset(); }

    // False for a default-constructed, moved-from or forgotten task.
    bool IsValid() const noexcept { return static_cast<bool>(h_); }
    bool IsDone() const noexcept { return h_ && h_.promise().IsDone(); }
    // Dropped because an owner was destroyed: it will never finish.
    bool IsDropped() const noexcept { return h_ && h_.promise().IsDropped(); }

    // Lets the task run on unobserved; the handle becomes empty. Throws if a coroutine awaits it.
    void Forget() {
        if (!h_) return;
        h_.promise().Release(true);
        h_ = nullptr;
    }

    // The value of a finished task, or its exception rethrown.
    decltype(auto) Result() {
        if (!IsDone()) throw std::logic_error("the task has not finished");
        return h_.promise().Result();
    }

    TaskAwaiter<T> operator co_await() const noexcept { return TaskAwaiter<T>(h_); }

  private:
    friend class TaskPromise<T>;
    explicit Task(Handle h) noexcept : h_(h) {}
    void Reset() noexcept {
        if (h_) std::exchange(h_, nullptr).promise().Release(false);
    }

    Handle h_;
};

template <class T>
Task<T> TaskPromise<T>::get_return_object() noexcept {
    auto h = std::coroutine_handle<TaskPromise<T>>::from_promise(*this);
    self_ = h;
    return Task<T>(h);
}

inline Task<void> TaskPromise<void>::get_return_object() noexcept {
    auto h = std::coroutine_handle<TaskPromise<void>>::from_promise(*this);
    self_ = h;
    return Task<void>(h);
}

}  // namespace Engine
