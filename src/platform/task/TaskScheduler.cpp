#include "platform/task/TaskScheduler.h"

#include <algorithm>

#include "platform/core/Time.h"
#include "platform/core/UnpausedGroup.h"
#include "platform/core/World.h"

namespace Engine {

namespace {
// While a scheduler is being destroyed its World's pointer to it is already null: nothing may ask
// the World for it then.
int g_teardowns = 0;
}  // namespace

TaskScheduler::TaskScheduler() = default;

TaskScheduler::~TaskScheduler() {
    ++g_teardowns;
    shuttingDown_ = true;
    waits_.clear();
    // Only forgotten frames are ours; freeing one frees the chain below it through its Task locals.
    // A frame freed here never makes another frame forgotten (Release frees instead while shutting
    // down), so the list taken up front stays valid.
    std::vector<std::coroutine_handle<>> owned;
    for (TaskPromiseBase* p = live_; p; p = p->nextLive_)
        if (p->detached_) owned.push_back(p->self_);
    for (auto h : owned)
        h.destroy();
    // Frames still held by Task handles outlive us: they must not call back.
    for (TaskPromiseBase* p = live_; p;) {
        TaskPromiseBase* next = p->nextLive_;
        p->scheduler_ = nullptr;
        p->prevLive_ = p->nextLive_ = nullptr;
        p = next;
    }
    live_ = nullptr;
    --g_teardowns;
}

TaskScheduler* TaskScheduler::Current() {
    if (g_teardowns > 0 || !World::HasCurrent()) return nullptr;
    return World::Current().Find<TaskScheduler>();
}

void TaskScheduler::Track(TaskPromiseBase* p) {
    p->nextLive_ = live_;
    if (live_) live_->prevLive_ = p;
    live_ = p;
    ++liveCount_;
}

void TaskScheduler::Untrack(TaskPromiseBase* p) {
    if (p->prevLive_)
        p->prevLive_->nextLive_ = p->nextLive_;
    else if (live_ == p)
        live_ = p->nextLive_;
    if (p->nextLive_) p->nextLive_->prevLive_ = p->prevLive_;
    p->prevLive_ = p->nextLive_ = nullptr;
    --liveCount_;
    if (p->detached_) --detachedCount_;
}

void TaskScheduler::Register(std::shared_ptr<WaitNode> wait) {
    // Once a frame has begun and its frame point is still ahead, "next frame" is the point after it.
    wait->stamp = completedPoints_ + (framePointAhead_ ? 1 : 0);
    waits_.push_back(std::move(wait));
}

std::size_t TaskScheduler::PendingWaitCount() const {
    return static_cast<std::size_t>(std::count_if(
        waits_.begin(), waits_.end(), [](const auto& w) { return static_cast<bool>(w->handle); }));
}

void TaskScheduler::Resume(WaitNode& wait) {
    auto h = wait.handle;  // not const: older coroutine handles resume only as non-const
    TaskPromiseBase* p = wait.promise;
    wait.handle = nullptr;
    wait.promise = nullptr;
    if (p->IsDropped() || p->OwnerDestroyed()) {
        TaskPromiseBase::DropChain(p);
        return;
    }
    h.resume();
}

bool TaskScheduler::HeldByPause(const TaskPromiseBase* p) {
    // A task belongs to the owners of every coroutine in its chain; one owner outside the menu's
    // tree holds it. Tasks that belong to nothing (network posts) run on.
    for (; p; p = p->parent_)
        for (const auto& life : p->owners_)
            if (life->object && !InUnpausedGroup(life->object)) return true;
    return false;
}

void TaskScheduler::ResumeFramePoint() {
    if (inFramePoint_ || shuttingDown_) return;
    inFramePoint_ = true;
    framePointAhead_ = false;
    FrameStep step;
    const bool paused = World::HasCurrent() && World::Current().Paused();
    if (World::HasCurrent()) {
        const TimeState& t = Time::State();
        step = {t.deltaTime, t.unscaledDeltaTime};
    }
    // Waits registered from here on land in waits_ and wait for the next frame point.
    // Both lists are buffers kept from frame to frame (a frame point allocates nothing while the
    // number of waits stays within what it was).
    std::vector<std::shared_ptr<WaitNode>> batch = std::move(batchSpare_);
    batch.clear();
    batch.swap(waits_);
    std::vector<std::shared_ptr<WaitNode>> kept = std::move(keptSpare_);
    kept.clear();
    kept.reserve(batch.size());
    for (auto& w : batch) {
        if (!w->handle) continue;  // its frame is gone
        bool ends = false;
        if (paused && HeldByPause(w->promise)) {
            kept.push_back(std::move(w));
            continue;
        }
        if (w->promise && (w->promise->IsDropped() || w->promise->OwnerDestroyed())) {
            // Its owner is gone: Resume drops it. The wait is not polled, since a condition may read
            // the destroyed owner.
            ends = true;
        } else if (w->token.IsCancellationRequested()) {
            w->canceled = true;
            ends = true;
        } else if (!w->SkipsCurrentFrame() || w->stamp <= completedPoints_) {
            try {
                ends = w->Poll(step);
            } catch (...) {
                w->error = std::current_exception();
                ends = true;
            }
        }
        if (ends)
            Resume(*w);
        else
            kept.push_back(std::move(w));
    }
    // Older waits first, then the ones registered during this frame point.
    for (auto& w : waits_)
        kept.push_back(std::move(w));
    waits_.swap(kept);
    kept.clear();
    keptSpare_ = std::move(kept);
    batch.clear();
    batchSpare_ = std::move(batch);
    ++completedPoints_;
    inFramePoint_ = false;
}

}  // namespace Engine
