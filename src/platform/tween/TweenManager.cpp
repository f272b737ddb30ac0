#include "platform/tween/TweenManager.h"

#include <algorithm>
#include <string>

#include "platform/core/Log.h"
#include "platform/core/SmallPool.h"
#include "platform/core/UnpausedGroup.h"
#include "platform/core/World.h"
#include "platform/tween/TweenCore.h"

namespace Engine {

namespace {
// How far ahead the update pass asks for a core, for the records that core points at, and for the
// target the record points at.
constexpr std::size_t kCoreAhead = 12;
constexpr std::size_t kRecordsAhead = 6;
constexpr std::size_t kTargetAhead = 3;
}  // namespace

TweenManager::TweenManager(World& world) : world_(world) {}

void TweenManager::AfterUpdate() {
    Update(world_.time().deltaTime, world_.time().unscaledDeltaTime);
}

TweenManager::~TweenManager() {
    for (auto& core : tweens_) {
        core->CountEndingsIn(nullptr);  // a handle may outlive the manager
        core->KillQuietly();
    }
}

TweenManager& TweenManager::Current() {
    return World::Current().Get<TweenManager>();
}

Tween TweenManager::Add(std::shared_ptr<TweenCore> core) {
    core->CountEndingsIn(&endings_);
    tweens_.push_back(core);
    return Tween(std::move(core));
}

void TweenManager::Update(float deltaTime, float unscaledDeltaTime) {
    if (updating_) return;
    updating_ = true;
    struct Finally {
        TweenManager* m;
        ~Finally() {
            m->Compact();
            m->updating_ = false;
        }
    } finally{this};
    // Index and size taken up front: callbacks may add tweens (they wait for the next update).
    const std::size_t count = tweens_.size();
    const bool paused = World::HasCurrent() && World::Current().Paused();
    // Endings between passes (kills from outside) have no known place: Compact then reads the whole list.
    compactFrom_ = endings_ == compactedAt_ ? count : 0;
    placedEndings_ = endings_;
    for (std::size_t i = 0; i < count; ++i) {
        // The tweens live apart in memory: the pass asks for the core (with its driver) a few tweens
        // ahead, then for the target's life record once the core is there.
        if (i + kCoreAhead < count) tweens_[i + kCoreAhead]->PrefetchCore();
        if (i + kRecordsAhead < count) tweens_[i + kRecordsAhead]->PrefetchRecords();
        if (i + kTargetAhead < count) tweens_[i + kTargetAhead]->PrefetchTarget();
        // The list holds every core until Compact, after the loop: a plain pointer is safe even when a
        // callback's new tween moves the list.
        TweenCore* const core = tweens_[i].get();
        // Paused: scaled tweens get no time anyway; unscaled ones outside the menu wait as well.
        if (paused && core->TargetLife() && !InUnpausedGroup(core->TargetLife()->object)) {
            if (!core->IsActive()) {  // its target went while it waits: it leaves at Compact
                ++endings_;
                NoteEndingAt(i);
            }
            continue;
        }
        const std::uint64_t before = endings_;
        // Like a component's Update: one failing callback is logged, a scene fault stops the frame.
        try {
            core->Advance(deltaTime, unscaledDeltaTime);
        } catch (const SceneFault&) {
            throw;
        } catch (const std::exception& e) {
            Log::Error(std::string("tween callback: ") + e.what());
        }
        // One ending, and this tween is the one that stopped: its place is known. Any other ending (a
        // callback killing another tween) stays unplaced.
        if (endings_ - before == 1 && core->Stopped()) NoteEndingAt(i);
    }
}

void TweenManager::NoteEndingAt(std::size_t index) {
    compactFrom_ = std::min(compactFrom_, index);
    ++placedEndings_;
}

void TweenManager::Compact() {
    if (endings_ == compactedAt_) return;
    // Every ending of the pass placed: the tweens before the first of them all still run (or went
    // with a target destroyed after their turn, which their next update finds).
    const std::size_t from = endings_ == placedEndings_ ? std::min(compactFrom_, tweens_.size()) : 0;
    // One pass: an ended tween lets go of its handlers (a destroyed target: no callbacks) and leaves.
    const auto kept = std::remove_if(tweens_.begin() + static_cast<std::ptrdiff_t>(from), tweens_.end(),
                                     [](const auto& core) {
                                         if (core->IsActive()) return false;
                                         core->KillQuietly();
                                         return true;
                                     });
    tweens_.erase(kept, tweens_.end());
    compactedAt_ = endings_;
}

int TweenManager::KillTweensOf(const Object& target, bool complete) {
    const Life* life = target.LifeRecord().get();
    const auto snapshot = tweens_;  // callbacks may start or kill tweens
    int killed = 0;
    for (const auto& core : snapshot) {
        if (core->TargetLife() != life || !core->IsActive()) continue;
        core->Kill(complete);
        ++killed;
    }
    return killed;
}

void TweenManager::KillAll(bool complete) {
    const auto snapshot = tweens_;
    for (const auto& core : snapshot)
        core->Kill(complete);
}

std::size_t TweenManager::ActiveCount() const {
    return static_cast<std::size_t>(
        std::count_if(tweens_.begin(), tweens_.end(), [](const auto& core) { return core->IsActive(); }));
}

}  // namespace Engine
