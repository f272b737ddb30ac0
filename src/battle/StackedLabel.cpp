/*
 * Start claims the lowest free lane in the shared set, and Release returns it after holdSeconds or
 * on destruction.
 */
#include "battle/StackedLabel.h"

#include "battle/WorldLabel.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"

namespace Game {

void StackedLabel::Start() {
    lane_ = 0;
    // The last lane is the fallback: with 0 to 4 taken, the label gets 5 even if that is in use.
    while (lane_ < kLanes - 1 && taken.count(lane_))
        ++lane_;
    taken.insert(lane_);
    holding_ = true;
    // The WorldLabel that places the label lifts it after every placing.
    if (WorldLabel* placer = GetComponent<WorldLabel>()) {
        placer->SetStack(*this);
        placer->Place();
    } else if (lane_ > 0) {
        Engine::Vector3 p = transform().position();
        p.y += lineHeight * static_cast<float>(lane_);
        transform().SetPosition(p);
    }
}

void StackedLabel::Update() {
    age_ += Engine::Time::deltaTime();
    if (age_ >= holdSeconds) Release();
}

void StackedLabel::Release() {
    // A second call must not free a lane that a newer label has claimed since.
    if (holding_) taken.erase(lane_);
    holding_ = false;
}

void StackedLabel::OnDestroy() {
    Release();
}

}  // namespace Game
