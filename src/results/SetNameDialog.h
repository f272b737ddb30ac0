#pragma once
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/data/FieldVisitor.h"
#include "platform/render/Button.h"
#include "platform/render/InputField.h"
#include "platform/task/Task.h"

namespace Game {

// The nickname dialog: asks once for a nickname, checks its length and stores it.
class SetNameDialog : public Engine::Component {
    AR_COMPONENT(SetNameDialog)
  public:
    static constexpr int kMaxUnits = 12;  // UTF-16 code units

    Engine::Ref<Engine::InputField> input;
    Engine::Ref<Engine::Button> confirmButton;
    bool SetNameSuccess = false;

    void Reflect(Engine::FieldVisitor& v) override;

    // Shows the dialog; completes once a nickname has been accepted.
    Engine::Task<> Activity();
    void OnConfirm();

  protected:
    void Start() override;
};

}  // namespace Game
