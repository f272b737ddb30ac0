#pragma once
#include <cstdint>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/data/FieldVisitor.h"
#include "platform/render/Image.h"
#include "platform/render/Text.h"
#include "results/Player.h"

namespace Game {

// One row of the leaderboard list: place, nickname, score.
class LeaderItem : public Engine::Component {
    AR_COMPONENT(LeaderItem)
  public:
    Engine::Ref<Engine::Text> rankText;
    Engine::Ref<Engine::Text> nameText;
    Engine::Ref<Engine::Text> scoreText;
    // The row's plate: lit for the player's own row.
    Engine::Ref<Engine::Image> plate;

    void Reflect(Engine::FieldVisitor& v) override;

    void SetContent(std::int32_t rank, const Player& playerData);
    // Marks the row as the player's own.
    void SetOwn(bool own);
    bool IsOwn() const { return own_; }
    std::int32_t Rank() const { return rank_; }

  private:
    std::int32_t rank_ = 0;
    bool own_ = false;
};

}  // namespace Game
