#pragma once
// WaitNode: one suspended wait held in the scheduler's list. The awaiting frame and the list share the
// node; when the frame goes away first its handle is cleared, so the list never resumes freed memory.
#include <coroutine>
#include <cstdint>
#include <exception>

#include "platform/task/Cancellation.h"

namespace Engine {

class TaskPromiseBase;

// The clocks of the frame whose frame point is running.
struct FrameStep {
    float deltaTime = 0;
    float unscaledDeltaTime = 0;
};

class WaitNode {
  public:
    virtual ~WaitNode() = default;

    // True when the wait is already over as it is awaited: the coroutine goes on without suspending.
    virtual bool ReadyNow() { return false; }
    // Called at each frame point the wait takes part in; true ends it. An exception ends it too and is
    // rethrown in the awaiting coroutine.
    virtual bool Poll(const FrameStep& step) = 0;
    // Frame and time waits skip the frame point of the frame they were awaited in, so that "next
    // frame" never means "later in this frame". Condition waits (a tween's end, a scene load) are
    // looked at by the first frame point after the await.
    virtual bool SkipsCurrentFrame() const { return true; }

    CancellationToken token;

    // Scheduler side.
    std::coroutine_handle<> handle;  // null once resumed or once the waiting frame is gone
    TaskPromiseBase* promise = nullptr;
    std::exception_ptr error;
    bool canceled = false;
    std::int64_t stamp = 0;  // the first frame point (counted from 0) that may end a frame or time wait
};

}  // namespace Engine
