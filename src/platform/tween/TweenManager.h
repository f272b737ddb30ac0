#pragma once
// TweenManager: advances the World's tweens once per frame, after Update and before the tasks' frame
// point, in creation order. A tween created during an update starts advancing at the next one.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "platform/core/SmallPool.h"
#include "platform/core/World.h"
#include "platform/tween/Tween.h"
#include "platform/tween/TweenCore.h"
#include "platform/tween/TweenDriver.h"

namespace Engine {

class Object;

class TweenManager final : public System {
  public:
    explicit TweenManager(World& world);
    // Tweens still running end quietly.
    ~TweenManager() override;
    TweenManager(const TweenManager&) = delete;
    TweenManager& operator=(const TweenManager&) = delete;

    // The current World's manager.
    static TweenManager& Current();

    // Starts a tween on the current World's manager: the factories (DOMove, DOFade, ...) end here.
    // Its driver is a `D` made from `args`, kept in the tween itself. The driver is only called while
    // `target` is alive; a null target never dies.
    template <class D, class... A>
    static Tween Start(Object* target, float duration, A&&... args) {
        auto core = MakePooled<TweenCore>(target, duration);
        core->EmplaceDriver<D>(std::forward<A>(args)...);
        return Current().Add(std::move(core));
    }

    void Update(float deltaTime, float unscaledDeltaTime);
    void AfterUpdate() override;
    Tween Add(std::shared_ptr<TweenCore> core);

    // Kills every active tween on `target` (DOKill); returns how many.
    int KillTweensOf(const Object& target, bool complete = false);
    void KillAll(bool complete = false);
    std::size_t ActiveCount() const;

  private:
    // A tween at `index` stopped in this pass.
    void NoteEndingAt(std::size_t index);
    void Compact();

    std::vector<std::shared_ptr<TweenCore>> tweens_;
    // Tweens of this manager that stopped being active, and that count at the last Compact: a pass
    // after which none stopped has nothing to compact. (A target's destroy ends its tweens at their
    // next update; destroys come at the end of a frame, between passes.)
    std::uint64_t endings_ = 0;
    std::uint64_t compactedAt_ = 0;
    // Where in the list the pass saw its first ending, and how many of its endings it placed: when
    // it placed them all, Compact starts there instead of at the front.
    std::size_t compactFrom_ = 0;
    std::uint64_t placedEndings_ = 0;
    World& world_;
    bool updating_ = false;
};

}  // namespace Engine
