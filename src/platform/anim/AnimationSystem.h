#pragma once
// AnimationSystem: advances every active Animation (clip player) once per frame, after LateUpdate, by
// the frame's scaled time. The game host adds one to its World; tests that use clip players add their own.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/World.h"

namespace Engine {

class Animation;

class AnimationSystem : public System {
  public:
    void AfterLateUpdate() override;

    struct Player {
        Animation* animation;
        std::shared_ptr<Life> life;
    };

  private:
    // The players in tree order, walked again only when the trees may have gained one
    // (GameObject::LiveVersion).
    std::vector<Player> players_;
    std::uint64_t playersVersion_ = 0;
};

}  // namespace Engine
