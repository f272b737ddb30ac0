#pragma once
// Cancellation: a source hands out tokens; waits given a token end by throwing OperationCanceled into
// the awaiting coroutine once the source is cancelled. Both are cheap handles to one shared flag.
#include <exception>
#include <memory>

#include "platform/core/SmallPool.h"

namespace Engine {

class OperationCanceled : public std::exception {
  public:
    const char* what() const noexcept override { return "operation canceled"; }
};

class CancellationToken {
  public:
    // A default token is never cancelled.
    CancellationToken() = default;

    bool IsCancellationRequested() const { return state_ && *state_; }
    bool CanBeCanceled() const { return state_ != nullptr; }
    void ThrowIfCancellationRequested() const {
        if (IsCancellationRequested()) throw OperationCanceled();
    }

  private:
    friend class CancellationTokenSource;
    explicit CancellationToken(std::shared_ptr<const bool> state) : state_(std::move(state)) {}
    std::shared_ptr<const bool> state_;
};

class CancellationTokenSource {
  public:
    CancellationTokenSource() : state_(MakePooled<bool>(false)) {}

    // Cancelling twice is harmless; there is no way back.
    void Cancel() { *state_ = true; }
    bool IsCancellationRequested() const { return *state_; }
    CancellationToken Token() const { return CancellationToken(state_); }

  private:
    std::shared_ptr<bool> state_;
};

}  // namespace Engine
