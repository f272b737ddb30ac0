#pragma once
#include "platform/core/Component.h"
#include "results/FinishData.h"

namespace Game {

// The results screen on the results panel.
class InFinish : public Engine::Component {
    AR_COMPONENT(InFinish)
public:
    void Activity(const FinishData& finishData);
    const FinishData& Shown() const { return data_; }

private:
    FinishData data_;
};

}  // namespace Game
