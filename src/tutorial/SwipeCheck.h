#pragma once
// SwipeCheck: the tutorial's live input check. Each entry (swipe, key or button) shows for a moment
// how it was read, or why a swipe gave no direction ("太短" too short, "斜向" diagonal), so that a
// new player learns what a swipe needs. It only shows; what the steps accept does not depend on it.
#include <string>

#include "frame/SwipeInput.h"
#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/data/FieldVisitor.h"
#include "platform/render/Text.h"

namespace Game {

class SwipeCheck : public Engine::Component {
    AR_COMPONENT(SwipeCheck)
  public:
    Engine::Ref<Engine::Text> label;
    float showSeconds = 1.2f;  // real time; the last 0.3 s fade out
    Engine::Color readColor{0.18f, 0.77f, 0.71f, 1};
    Engine::Color missColor{1.0f, 0.30f, 0.43f, 1};

    void Reflect(Engine::FieldVisitor& v) override;

    void ShowRead(const std::string& symbol);
    void ShowMiss(SwipeRead why);
    // What shows now ("" when nothing does).
    const std::string& Shown() const { return shown_; }

    static std::string ReadText(const std::string& symbol);
    static std::string MissText(SwipeRead why);

  protected:
    void Start() override;
    void Update() override;

  private:
    void Show(std::string text, Engine::Color color);

    std::string shown_;
    Engine::Color color_;
    float left_ = 0;
};

}  // namespace Game
