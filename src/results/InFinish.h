#pragma once
#include <cstdint>
#include <string>

#include "platform/core/Component.h"
#include "platform/data/FieldVisitor.h"
#include "platform/render/Text.h"
#include "results/FinishData.h"

namespace Game {

// The results screen on the results panel.
class InFinish : public Engine::Component {
    AR_COMPONENT(InFinish)
  public:
    Engine::Ref<Engine::Text> numberOfDefeats;
    Engine::Ref<Engine::Text> highestCombo;
    Engine::Ref<Engine::Text> totalScore;

    void Reflect(Engine::FieldVisitor& v) override;

    void Activity(const FinishData& finishData);
    const FinishData& Shown() const { return data_; }
    // True once a play's results have been handed over.
    bool WasShown() const { return shown_; }

    // The label text for a value: {0} replaced by the value in plain decimal.
    static std::string Format(const std::string& format, std::int32_t value);

  private:
    FinishData data_;
    bool shown_ = false;
};

}  // namespace Game
