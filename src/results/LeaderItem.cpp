/*
 * Fills one row of the leaderboard list: SetContent writes the place, nickname and score, and
 * SetOwn tints the plate of the player's row.
 */
#include "results/LeaderItem.h"

#include <string>

namespace Game {

namespace {
// The reward colour of the art direction marks the top three places.
constexpr Engine::Color kReward{1.0f, 0xD1 / 255.0f, 0x66 / 255.0f, 1};
constexpr Engine::Color kOwnPlate{0x2E / 255.0f, 0xC4 / 255.0f, 0xB6 / 255.0f, 0.55f};
}  // namespace

void LeaderItem::Reflect(Engine::FieldVisitor& v) {
    v.Field("rankText", rankText);
    v.Field("nameText", nameText);
    v.Field("scoreText", scoreText);
    v.Field("plate", plate);
}

void LeaderItem::SetContent(std::int32_t rank, const Player& playerData) {
    // Kept as a number too, so Rank() needs no parsing of the label.
    rank_ = rank;
    rankText->SetText(std::to_string(rank));
    nameText->SetText(playerData.Name());
    scoreText->SetText(std::to_string(playerData.Score()));
    // Places 1 to 3 get the reward colour; place 4 onward keeps the label's own.
    if (rank >= 1 && rank <= 3) rankText->SetColor(kReward);
}

void LeaderItem::SetOwn(bool own) {
    own_ = own;
    if (plate && own) plate->SetColor(kOwnPlate);
}

}  // namespace Game
