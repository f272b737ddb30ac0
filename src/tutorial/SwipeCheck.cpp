/*
 * Shows one short message at a time on the label and fades it out. ShowRead and ShowMiss choose
 * text and colour, Show stores them and restarts the timer, and Update counts down; an empty
 * shown_ means idle.
 */
#include "tutorial/SwipeCheck.h"

#include <algorithm>

#include "frame/GameSettings.h"
#include "platform/core/Time.h"

namespace Game {

void SwipeCheck::Reflect(Engine::FieldVisitor& v) {
    v.Field("label", label);
    v.Field("showSeconds", showSeconds);
    v.Field("readColor", readColor);
    v.Field("missColor", missColor);
}

std::string SwipeCheck::ReadText(const std::string& symbol) {
    // "Read as": feedback on what was entered, never an instruction.
    if (symbol == "⇧") return "讀到 ⇧ 上  ·  read: up";
    if (symbol == "⇦") return "讀到 ⇦ 左  ·  read: left";
    if (symbol == "⇩") return "讀到 ⇩ 下  ·  read: down";
    if (symbol == "⇨") return "讀到 ⇨ 右  ·  read: right";
    return "讀到 " + symbol;
}

std::string SwipeCheck::MissText(SwipeRead why) {
    // Every reason other than Tap is reported as diagonal.
    return why == SwipeRead::Tap ? "沒有方向：太短  ·  too short" : "沒有方向：斜向  ·  diagonal";
}

void SwipeCheck::Start() {
    // An entry may be shown before Start runs; its text must not be wiped.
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
    if (!GameSettings::ShowSwipeCheck()) return;  // the player turned the check off in the settings
    shown_ = std::move(text);
    color_ = color;
    left_ = showSeconds;
    label->SetText(shown_);
    label->SetColor(color_);
}

void SwipeCheck::Update() {
    if (shown_.empty()) return;
    // Unscaled time keeps the message running out even when game time is slowed or stopped.
    left_ -= Engine::Time::unscaledDeltaTime();
    if (left_ <= 0) {
        shown_.clear();
        label->SetText("");
        return;
    }
    Engine::Color c = color_;
    // With 0.15 s left the alpha is halved. The factor is applied to a copy of color_, so the fade
    // does not compound from frame to frame.
    c.a *= std::clamp(left_ / 0.3f, 0.0f, 1.0f);
    label->SetColor(c);
}

}  // namespace Game
