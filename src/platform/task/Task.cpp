#include "platform/task/Task.h"

#include <algorithm>
#include <string>

#include "platform/core/Log.h"
#include "platform/task/Cancellation.h"
#include "platform/task/TaskScheduler.h"

namespace Engine {

TaskPromiseBase::TaskPromiseBase() : scheduler_(TaskScheduler::Current()) {
    if (scheduler_) scheduler_->Track(this);
}

TaskPromiseBase::~TaskPromiseBase() {
    if (scheduler_) scheduler_->Untrack(this);
}

void TaskPromiseBase::AddOwner(const Object& owner) {
    const auto& life = owner.LifeRecord();
    if (std::find(owners_.begin(), owners_.end(), life) == owners_.end()) owners_.push_back(life);
}

bool TaskPromiseBase::OwnerDestroyed() const {
    return std::any_of(owners_.begin(), owners_.end(),
                       [](const auto& life) { return life->object == nullptr; });
}

void TaskPromiseBase::DropChain(TaskPromiseBase* from) {
    TaskPromiseBase* top = from;
    for (;;) {
        top->dropped_ = true;
        if (!top->parent_) break;
        top = top->parent_;
    }
    // A top held by a Task handle stays allocated until that handle goes; the handle sees it dropped.
    if (top->detached_) {
        auto h = top->self_;  // not const: older coroutine handles destroy only as non-const
        h.destroy();
    }
}

std::coroutine_handle<> TaskPromiseBase::OnFinished() noexcept {
    done_ = true;
    if (TaskPromiseBase* parent = parent_) {
        if (parent->dropped_ || parent->OwnerDestroyed()) {
            DropChain(parent);  // may free this frame: touch nothing afterwards
            return std::noop_coroutine();
        }
        return parent->self_;
    }
    if (detached_) {
        if (exception_ && !observed_) LogEscaped();
        auto h = self_;  // not const: older coroutine handles destroy only as non-const
        h.destroy();
    }
    return std::noop_coroutine();
}

void TaskPromiseBase::Release(bool forget) {
    if (parent_) {
        if (forget) throw std::logic_error("Forget() on a task that another coroutine awaits");
        // The awaiting coroutine still reads the result: the frame is freed with its awaiter.
        ownedByAwaiter_ = true;
        return;
    }
    const bool noScheduler = !scheduler_ || scheduler_->ShuttingDown();
    if (done_ || dropped_ || noScheduler) {
        if (done_ && exception_ && !observed_) LogEscaped();
        auto h = self_;  // not const: older coroutine handles destroy only as non-const
        h.destroy();
        return;
    }
    detached_ = true;
    ++scheduler_->detachedCount_;
}

bool TaskPromiseBase::LinkAwaiter(TaskPromiseBase& parent) {
    if (parent_) throw std::logic_error("a task can be awaited by one coroutine only");
    parent_ = &parent;
    return dropped_;
}

bool TaskPromiseBase::UnlinkAwaiter() noexcept {
    parent_ = nullptr;
    return ownedByAwaiter_;
}

void TaskPromiseBase::RethrowIfFailed() {
    observed_ = true;
    if (exception_) std::rethrow_exception(exception_);
}

void TaskPromiseBase::LogEscaped() const noexcept {
    try {
        try {
            std::rethrow_exception(exception_);
        } catch (const OperationCanceled&) {
            // Cancelling is how a task is meant to stop: not an error.
        } catch (const std::exception& e) {
            Log::Error(std::string("unhandled exception in task: ") + e.what());
        } catch (...) {
            Log::Error("unhandled exception in task (not a std::exception)");
        }
    } catch (...) {
        // Logging itself failed (out of memory): nothing better to do from a destructor path.
    }
}

}  // namespace Engine
