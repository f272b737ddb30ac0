#include "battle/StackedLabel.h"

#include <cstring>

#include "battle/WorldLabel.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"

namespace Game {

void StackedLabel::Start() {
    lane_ = 0;
    while (lane_ < kLanes - 1 && taken.count(lane_))
        ++lane_;
    taken.insert(lane_);
    holding_ = true;
    placer_ = GetComponent<WorldLabel>();
    LateUpdate();
}

void StackedLabel::Update() {
    age_ += Engine::Time::deltaTime();
    if (age_ >= holdSeconds) Release();
}

void StackedLabel::Release() {
    if (holding_) taken.erase(lane_);
    holding_ = false;
}

void StackedLabel::LateUpdate() {
    if (lane_ <= 0) return;
    const float lift = lineHeight * static_cast<float>(lane_);
    if (placer_ && placer_->LeftInPlace()) {
        // The label still stands where this lift put it, unless the lift itself is another one now.
        if (lifted_ && std::memcmp(&lift, &lift_, sizeof lift) == 0) return;
        placer_->Place();
    }
    Engine::Vector3 p = transform().position();
    p.y += lift;
    transform().SetPosition(p);
    lift_ = lift;
    lifted_ = true;
    if (placer_) placer_->Settle();
}

void StackedLabel::OnDestroy() {
    Release();
}

}  // namespace Game
