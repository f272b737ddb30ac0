#include "battle/StackedLabel.h"

#include "platform/core/GameObject.h"
#include "platform/core/Time.h"

namespace Game {

void StackedLabel::Start() {
    lane_ = 0;
    while (lane_ < kLanes - 1 && taken.count(lane_))
        ++lane_;
    taken.insert(lane_);
    holding_ = true;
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
    Engine::Vector3 p = transform().position();
    p.y += lineHeight * static_cast<float>(lane_);
    transform().SetPosition(p);
}

void StackedLabel::OnDestroy() {
    Release();
}

}  // namespace Game
