#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "frame/SingleManager.h"
#include "platform/core/Ref.h"
#include "platform/core/Transform.h"
#include "platform/data/FieldVisitor.h"
#include "platform/data/Prefab.h"
#include "platform/render/Button.h"
#include "platform/task/Task.h"
#include "results/LeaderItem.h"

namespace Game {

// The leaderboard list: fetches the table when opened and shows one row per entry, in the order
// received.
class LeaderBoardUI : public SingleManager<LeaderBoardUI> {
    AR_COMPONENT(LeaderBoardUI)
  public:
    Engine::Prefab<LeaderItem> leaderItemPrefab;
    Engine::Ref<Engine::Transform> leaderItemParent;
    Engine::Ref<Engine::Button> closeButton;

    // The score of the play just ended: a row with it and the stored nickname is the player's own.
    std::optional<std::int32_t> ownScore;

    void Reflect(Engine::FieldVisitor& v) override;

    // Shows the panel, clears the rows and fills them once the fetch completes.
    void SetActivity();

  protected:
    void Start() override;

  private:
    Engine::Task<> Fill(int opening);
    int opening_ = 0;
};

}  // namespace Game
