#pragma once
// TaskScheduler: holds the suspended waits of the World's tasks and resumes them at the frame point
// (after Update and the tweens, before LateUpdate), and owns the frames of forgotten tasks.
//
// Order: within one frame point, waits end in the order they were registered; a wait registered while
// the frame point runs is first looked at by the next one.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/World.h"
#include "platform/task/Task.h"
#include "platform/task/WaitNode.h"

namespace Engine {

class TaskScheduler final : public System {
  public:
    TaskScheduler();
    // Frees every frame it owns (forgotten tasks, and through them the tasks they await) without
    // resuming anything; frames held by Task handles stay with those handles.
    ~TaskScheduler() override;
    TaskScheduler(const TaskScheduler&) = delete;
    TaskScheduler& operator=(const TaskScheduler&) = delete;

    // The scheduler of the current World; null when no World runs or while it is being torn down.
    static TaskScheduler* Current();

    // The World calls this when a frame begins, so that waits registered before this frame's point
    // end no earlier than the next frame's.
    void BeginFrame() override { framePointAhead_ = true; }
    void ResumeFramePoint();
    void AfterUpdate() override { ResumeFramePoint(); }

    // Awaitables: queues the wait of a suspended coroutine.
    void Register(std::shared_ptr<WaitNode> wait);

    // Counts for tests and reports.
    std::size_t LiveTaskCount() const { return liveCount_; }  // task frames that still exist
    std::size_t ForgottenTaskCount() const { return detachedCount_; }
    std::size_t PendingWaitCount() const;
    std::int64_t FramePointCount() const { return completedPoints_; }
    bool ShuttingDown() const { return shuttingDown_; }

  private:
    friend class TaskPromiseBase;
    void Track(TaskPromiseBase* p);
    void Untrack(TaskPromiseBase* p);
    static void Resume(WaitNode& wait);
    static bool HeldByPause(const TaskPromiseBase* p);

    std::vector<std::shared_ptr<WaitNode>> waits_;
    std::vector<std::shared_ptr<WaitNode>> batchSpare_, keptSpare_;  // ResumeFramePoint's buffers
    TaskPromiseBase* live_ = nullptr;  // intrusive list of every task frame created under this scheduler
    std::size_t liveCount_ = 0;
    std::size_t detachedCount_ = 0;
    std::int64_t completedPoints_ = 0;
    bool framePointAhead_ = false;  // a frame has begun and its frame point has not run yet
    bool inFramePoint_ = false;
    bool shuttingDown_ = false;
};

}  // namespace Engine
