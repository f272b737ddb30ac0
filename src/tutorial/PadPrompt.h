#pragma once
// PadPrompt: a prompt label that names the pad's controls once a pad was used last, and the keys and
// buttons again after a key, click or touch. The keyboard text is the label's own from the scene.
#include <string>

#include "platform/core/Component.h"
#include "platform/data/FieldVisitor.h"
#include "platform/input/Input.h"

namespace Game {

class PadPrompt : public Engine::Component {
    AR_COMPONENT(PadPrompt)
  public:
    std::string padText;

    void Reflect(Engine::FieldVisitor& v) override { v.Field("padText", padText); }

  protected:
    void Start() override;
    void Update() override;

  private:
    std::string keyText_;
    Engine::InputDevice shown_ = Engine::InputDevice::KeyboardMouse;
};

}  // namespace Game
