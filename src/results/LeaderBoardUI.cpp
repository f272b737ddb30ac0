#include "results/LeaderBoardUI.h"

#include <exception>

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "results/LeaderBoardManager.h"

namespace Game {

void LeaderBoardUI::Reflect(Engine::FieldVisitor& v) {
    v.Field("leaderItemPrefab", leaderItemPrefab);
    v.Field("leaderItemParent", leaderItemParent);
    v.Field("closeButton", closeButton);
}

void LeaderBoardUI::Start() {
    closeButton->AddListener([this] { gameObject().SetActive(false); });
}

void LeaderBoardUI::SetActivity() {
    gameObject().SetActive(true);
    for (Engine::Transform* row : leaderItemParent->Children())
        Engine::Destroy(&row->gameObject());
    Fill(++opening_).Forget();
}

Engine::Task<> LeaderBoardUI::Fill(int opening) {
    std::vector<Player> rows;
    try {
        rows = co_await LeaderBoardManager::instance->GetData();
    } catch (const std::exception& e) {
        // The panel stays open and empty; the close button still works.
        Engine::Log::Error(std::string("leaderboard list: ") + e.what());
        co_return;
    }
    // A later opening has cleared the rows and fetches its own: this older table would only be
    // listed a second time under it.
    if (opening != opening_) co_return;
    std::string own;
    const bool named = LeaderBoardManager::instance->CheckNameIfSet(own);
    bool marked = false;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        LeaderItem* item = Engine::Instantiate(leaderItemPrefab, &*leaderItemParent);
        item->SetContent(static_cast<std::int32_t>(i + 1), rows[i]);
        if (!marked && named && ownScore && rows[i].Name() == own && rows[i].Score() == *ownScore) {
            item->SetOwn(true);
            marked = true;  // one row is the player's: the first, the best place it holds
        }
    }
}

}  // namespace Game
