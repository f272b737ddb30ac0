#include "tutorial/SwipeCheck.h"

#include <algorithm>

#include "platform/core/Time.h"

namespace Game {

void SwipeCheck::Reflect(Engine::FieldVisitor& v) {
    v.Field("label", label);
    v.Field("showSeconds", showSeconds);
    v.Field("readColor", readColor);
    v.Field("missColor", missColor);
}

std::string SwipeCheck::ReadText(const std::string& symbol) {
    if (symbol == "⇧") return "⇧  上  up";
    if (symbol == "⇦") return "⇦  左  left";
    if (symbol == "⇩") return "⇩  下  down";
    if (symbol == "⇨") return "⇨  右  right";
    return symbol;
}

std::string SwipeCheck::MissText(SwipeRead why) {
    return why == SwipeRead::Tap ? "太短  too short" : "斜向  diagonal";
}

void SwipeCheck::Start() {
    if (!shown_.empty()) return;
    label->SetText("");
}

void SwipeCheck::ShowRead(const std::string& symbol) {
    Show(ReadText(symbol), readColor);
}

void SwipeCheck::ShowMiss(SwipeRead why) {
    Show(MissText(why), missColor);
}

void SwipeCheck::Show(std::string text, Engine::Color color) {
    shown_ = std::move(text);
    color_ = color;
    left_ = showSeconds;
    label->SetText(shown_);
    label->SetColor(color_);
}

void SwipeCheck::Update() {
    if (shown_.empty()) return;
    left_ -= Engine::Time::unscaledDeltaTime();
    if (left_ <= 0) {
        shown_.clear();
        label->SetText("");
        return;
    }
    Engine::Color c = color_;
    c.a *= std::clamp(left_ / 0.3f, 0.0f, 1.0f);
    label->SetColor(c);
}

}  // namespace Game
