#pragma once
// TweenManager: advances the World's tweens once per frame, after Update and before the tasks' frame
// point, in creation order. A tween created during an update starts advancing at the next one.
#include <cstddef>
#include <memory>
#include <vector>

#include "platform/core/World.h"
#include "platform/tween/Tween.h"
#include "platform/tween/TweenDriver.h"

namespace Engine {

class Object;
class TweenCore;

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
    // The driver is only called while `target` is alive; a null target never dies.
    static Tween Start(Object* target, float duration, std::shared_ptr<TweenDriver> driver);

    void Update(float deltaTime, float unscaledDeltaTime);
    void AfterUpdate() override;
    Tween Add(std::shared_ptr<TweenCore> core);

    // Kills every active tween on `target` (DOKill); returns how many.
    int KillTweensOf(const Object& target, bool complete = false);
    void KillAll(bool complete = false);
    std::size_t ActiveCount() const;

  private:
    void Compact();

    std::vector<std::shared_ptr<TweenCore>> tweens_;
    World& world_;
    bool updating_ = false;
};

}  // namespace Engine
