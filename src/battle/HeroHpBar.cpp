/*
 * Copies the player's hit points into a bar and a caption late in the frame, rebuilding the string
 * when either count changes.
 */
#include "battle/HeroHpBar.h"

#include <algorithm>

#include "runner/RunPlayer.h"

namespace Game {

std::string HeroHpBar::Caption(int hp, int maxHp) {
    return "HP " + std::to_string(std::max(0, hp)) + "/" + std::to_string(maxHp);
}

void HeroHpBar::LateUpdate() {
    RunPlayer* player = RunPlayer::runPlayer.Get();
    if (!player) return;
    const PlayerData& d = player->M_data;
    // A MaxHp of 0 gives an empty bar instead of a division by zero.
    const float fill = d.MaxHp > 0 ? static_cast<float>(std::max(0, d.Hp)) / static_cast<float>(d.MaxHp) : 0;
    Bar->SetFillAmount(std::clamp(fill, 0.0f, 1.0f));
    if (!captioned_ || d.Hp != captionHp_ || d.MaxHp != captionMaxHp_) {
        caption_ = Caption(d.Hp, d.MaxHp);
        captionHp_ = d.Hp;
        captionMaxHp_ = d.MaxHp;
        captioned_ = true;
    }
    if (Label->text() != caption_) Label->SetText(caption_);
}

}  // namespace Game
