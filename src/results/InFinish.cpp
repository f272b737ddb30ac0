#include "results/InFinish.h"

namespace Game {

void InFinish::Reflect(Engine::FieldVisitor& v) {
    v.Field("numberOfDefeats", numberOfDefeats);
    v.Field("highestCombo", highestCombo);
    v.Field("totalScore", totalScore);
}

std::string InFinish::Format(const std::string& format, std::int32_t value) {
    std::string out = format;
    const std::string value_text = std::to_string(value);
    for (std::size_t at = out.find("{0}"); at != std::string::npos;
         at = out.find("{0}", at + value_text.size()))
        out.replace(at, 3, value_text);
    return out;
}

// The count-up, the leaderboard and the restart arrive with the results screen; for now the panel
// shows the final values at once.
void InFinish::Activity(const FinishData& finishData) {
    data_ = finishData;
    shown_ = true;
    if (numberOfDefeats) numberOfDefeats->SetText(Format("擊敗數量 : {0}", finishData.EnemyDefeats));
    if (highestCombo) highestCombo->SetText(Format("最高Combo : {0}", finishData.highestCombo));
    if (totalScore) totalScore->SetText(Format("總分數 : {0}", finishData.totalScore));
}

}  // namespace Game
