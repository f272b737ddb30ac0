#include "results/SetNameDialog.h"

#include <string>

#include "frame/MessageUI.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Utf8.h"
#include "platform/task/Awaitables.h"
#include "results/LeaderBoardManager.h"

namespace Game {

void SetNameDialog::Reflect(Engine::FieldVisitor& v) {
    v.Field("input", input);
    v.Field("confirmButton", confirmButton);
}

void SetNameDialog::Start() {
    confirmButton->AddListener([this] { OnConfirm(); });
    // Return in the field confirms as the button does.
    input->onSubmit.AddListener([this] { OnConfirm(); });
}

void SetNameDialog::OnConfirm() {
    const std::string name = input->text();
    if (name.empty()) {
        MessageUI::instance->SpawnMessage("暱稱不能為空");
        return;
    }
    if (Engine::Utf8::Utf16Length(name) > static_cast<std::size_t>(kMaxUnits)) {
        MessageUI::instance->SpawnMessage("暱稱過長");
        return;
    }
    LeaderBoardManager::instance->SetLeaderBoardName(name);
    gameObject().SetActive(false);
    SetNameSuccess = true;
}

Engine::Task<> SetNameDialog::Activity() {
    gameObject().SetActive(true);
    // The field takes the keyboard at once: a player can type without reaching for it first.
    input->Focus();
    // Belongs to the dialog: when the stage goes, the wait (and whoever awaits it) ends quietly.
    co_await Engine::WaitUntil([this] { return SetNameSuccess; });
    Engine::Log::Info("Activity");
}

}  // namespace Game
