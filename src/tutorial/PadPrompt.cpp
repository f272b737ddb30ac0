/*
 * Swaps a label between its scene text, kept at Start, and padText, writing only when the last
 * used device has changed.
 */
#include "tutorial/PadPrompt.h"

#include "platform/core/GameObject.h"
#include "platform/render/Text.h"

namespace Game {

void PadPrompt::Start() {
    if (auto* t = gameObject().GetComponent<Engine::Text>()) keyText_ = t->text();
}

void PadPrompt::Update() {
    const Engine::InputDevice now = Engine::Input::LastDevice();
    if (now == shown_) return;
    shown_ = now;
    if (auto* t = gameObject().GetComponent<Engine::Text>())
        t->SetText(now == Engine::InputDevice::Pad ? padText : keyText_);
}

}  // namespace Game
