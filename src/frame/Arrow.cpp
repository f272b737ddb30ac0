/*
 * Keeps the glyph's tint in memory and writes it to the glyph with its alpha scaled by that of the
 * widget's own image. Awake takes the starting tint from the glyph and SetArrowColor only replaces
 * the stored one. RefreshGlyph, run by SetAngel and on every LateUpdate, is what puts it on the
 * glyph.
 */
#include "frame/Arrow.h"

#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/task/Awaitables.h"

namespace Game {

void Arrow::Reflect(Engine::FieldVisitor& v) {
    v.Field("arrowImage", arrowImage);
    v.Field("timeBar", timeBar);
    v.Field("mark", mark);
}

void Arrow::SetMark(const std::string& text) {
    if (!mark) return;
    mark->SetText(text);
    mark->gameObject().SetActive(!text.empty());
}

void Arrow::Awake() {
    tint_ = arrowImage->color();
}

void Arrow::SetAngel(float angel) {
    arrowImage->transform().SetLocalEulerZ(angel);
    RefreshGlyph();
}

void Arrow::SetArrowColor(Engine::Color color) {
    tint_ = color;
}

Engine::Task<> Arrow::SetPlayTimeBar(float time, std::function<void()> action) {
    timeBar->gameObject().SetActive(true);
    const float T0 = time;
    float remaining = time;
    // A time of zero or less skips the loop, so nothing is divided by zero and the action runs at
    // once.
    while (remaining > 0) {
        remaining -= Engine::Time::deltaTime();
        timeBar->SetFillAmount(remaining / T0);
        co_await Engine::NextFrame();
    }
    if (action) action();
}

Engine::Text* Arrow::CountLabel() const {
    return gameObject().GetComponentInChildren<Engine::Text>(true);
}

Engine::Image& Arrow::OwnImage() const {
    if (own_) return *own_;
    auto* image = GetComponent<Engine::Image>();
    if (!image) throw Engine::SceneFault("Arrow '" + gameObject().name() + "' has no image of its own");
    own_ = image;
    return *image;
}

// The glyph fades with the widget's own image, so a widget entering at the back reads as half
// transparent as a whole; the trick tint keeps its colour.
void Arrow::LateUpdate() {
    RefreshGlyph();
}

void Arrow::RefreshGlyph() {
    Engine::Color c = tint_;
    // A tint alpha of 0.8 under a plate alpha of 0.5 gives 0.4; tint_ itself stays unscaled, so
    // the fade does not compound over frames.
    c.a *= OwnImage().color().a;
    arrowImage->SetColor(c);
}

}  // namespace Game
