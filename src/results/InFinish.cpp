#include "results/InFinish.h"

#include <exception>

#include "frame/MessageUI.h"
#include "frame/RunDemoBase.h"
#include "frame/TransitionUI.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/core/World.h"
#include "platform/task/Awaitables.h"
#include "platform/tween/TransformTweens.h"
#include "results/LeaderBoardManager.h"
#include "results/LeaderBoardUI.h"
#include "results/SetNameDialog.h"

namespace Game {

namespace {
constexpr std::int32_t kTopPlaces = 50;
constexpr const char* kPostedMessage = "進入50名內,已將紀錄送進排行榜";

void CountUp(Engine::Text& label, const char* format, std::int32_t target) {
    Engine::Text* text = &label;
    text->SetText(InFinish::Format(format, 0));
    auto value = std::make_shared<int>(0);
    Engine::DOTweenTo(
        &label.gameObject(), [value] { return *value; },
        [value, text, format](int v) {
            *value = v;
            text->SetText(InFinish::Format(format, v));
        },
        target, InFinish::kCountUpSeconds);
}
}  // namespace

void InFinish::Reflect(Engine::FieldVisitor& v) {
    v.Field("leaderBoardUI", leaderBoardUI);
    v.Field("numberOfDefeats", numberOfDefeats);
    v.Field("highestCombo", highestCombo);
    v.Field("totalScore", totalScore);
    v.Field("reStartBtn", reStartBtn);
    v.Field("leaderBoardBtn", leaderBoardBtn);
    v.Field("nameDialog", nameDialog);
}

std::string InFinish::Format(const std::string& format, std::int32_t value) {
    std::string out = format;
    const std::string value_text = std::to_string(value);
    for (std::size_t at = out.find("{0}"); at != std::string::npos;
         at = out.find("{0}", at + value_text.size()))
        out.replace(at, 3, value_text);
    return out;
}

void InFinish::Start() {
    reStartBtn->AddListener([] { Restart().Forget(); });
    leaderBoardBtn->AddListener([this] { leaderBoardUI->SetActivity(); });
}

void InFinish::Activity(const FinishData& finishData) {
    data_ = finishData;
    shown_ = true;
    shownAtFrame_ = Engine::Time::frameCount();
    leaderBoardUI->ownScore = finishData.totalScore;
    // The three counts start together and end together, whatever their size.
    CountUp(*numberOfDefeats, "擊敗數量 : {0}", finishData.EnemyDefeats);
    CountUp(*highestCombo, "最高Combo : {0}", finishData.highestCombo);
    CountUp(*totalScore, "總分數 : {0}", finishData.totalScore);
    Results(finishData).Forget();
}

// Belongs to the panel: if a restart unloads the stage while the name dialog is still open, this
// sequence is dropped there without posting anything.
Engine::Task<> InFinish::Results(FinishData d) {
    std::int32_t place = 0;
    try {
        place = LeaderBoardManager::instance->CheckIfScoreIsInLeaderboard(d.totalScore);
    } catch (const std::exception& e) {
        Engine::Log::Error(e.what());
        resultsEnded_ = true;
        co_return;
    }
    place_ = place;
    if (place > kTopPlaces) {
        resultsEnded_ = true;
        co_return;
    }
    std::string name;
    if (!LeaderBoardManager::instance->CheckNameIfSet(name)) {
        co_await nameDialog->Activity();
        LeaderBoardManager::instance->CheckNameIfSet(name);
    }
    LeaderBoardManager::instance->PostData(name, d.totalScore);
    posted_ = true;
    resultsEnded_ = true;
    MessageUI::instance->SpawnMessage(kPostedMessage);
}

Engine::Task<> InFinish::Restart() {
    // The closing cover lies over the button, but a click can still arrive (a second tap in the same
    // frame, a scripted click): one restart at a time.
    if (restarting) co_return;
    restarting = true;
    struct Done {
        ~Done() { restarting = false; }
    } done;
    co_await TransitionUI::instance->CloseAni();
    Engine::World& world = Engine::World::Current();
    co_await world.UnloadSceneAsync(1);
    co_await Engine::Delay(kRestartDelayMs);
    // What a play leaves behind goes back to the start; the phase, preferences and nickname stay.
    Engine::StaticReset::Run(Engine::ResetScope::Play);
    RunDemoBase::status = Status::Run;
    Engine::Log::Info(Engine::EnumName(RunDemoBase::status));
    co_await world.LoadSceneAsync(1, Engine::LoadSceneMode::Additive);
    co_await TransitionUI::instance->OpenAni();
}

}  // namespace Game
