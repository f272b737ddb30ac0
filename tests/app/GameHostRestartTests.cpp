// A second run of the game in the same process starts like the first: every process-wide static puts
// itself back, so nothing of an earlier play leaks into the next one.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "app/GameHost.h"
#include "battle/HitManager.h"
#include "frame/TakeScreenshot.h"
#include "harness/TestGame.h"
#include "platform/core/StaticReset.h"
#include "results/LeaderBoardManager.h"
#include "runner/RunPlayer.h"
#include "stage/RunDemoV2.h"

using Game::HitManager;
using Game::RunDemoV2;
using Game::RunPlayer;
using Game::Status;

namespace {

// A battle the bot loses within the time, so the death, the slow motion and the results panel ran.
std::string PlayedReport(const Game::GameOptions& options, double seconds) {
    Game::GameHost host(options);
    host.world().logEcho = false;
    host.Boot();
    const int frames = static_cast<int>(seconds / Game::GameHost::kFrameSeconds);
    for (int i = 0; i < frames; ++i)
        host.Step();
    return host.Report().dump(2);
}

Game::GameOptions LosingBattle() {
    Game::GameOptions o = Harness::HeadlessOptions(Status::HitBoss, 7);
    o.autoplay = 0.5;
    return o;
}

void DirtyEveryStatic() {
    RunDemoV2::status = Status::wait;
    HitManager::Combo = 31;
    HitManager::MostHightCombo = 40;
    HitManager::EnemyDefeats = 5;
    HitManager::TotlaScore = 900;
    HitManager::EnemyAtk_Time = 1000;
    RunPlayer::PlayerDead = true;
    RunPlayer::Skill = {"SkillFly"};
    Game::TakeScreenshot::settingOn = true;
    Game::LeaderBoardManager::configuredUri = "https://127.0.0.1:1/";
}

}  // namespace

TEST(GameHostRestart, SecondHostInTheSameProcessPlaysLikeTheFirst) {
    const std::string first = PlayedReport(LosingBattle(), 60);
    ASSERT_TRUE(nlohmann::json::parse(first)["results"]["shown"].get<bool>());
    DirtyEveryStatic();
    EXPECT_EQ(PlayedReport(LosingBattle(), 60), first);
}

TEST(GameHostRestart, PlayResetPutsBackThePlayCountersOnly) {
    Harness::TestGame g;
    DirtyEveryStatic();
    Engine::StaticReset::Run(Engine::ResetScope::Play);
    EXPECT_EQ(HitManager::Combo, 0);
    EXPECT_EQ(HitManager::MostHightCombo, 0);
    EXPECT_EQ(HitManager::EnemyDefeats, 0);
    EXPECT_EQ(HitManager::TotlaScore, 0);
    EXPECT_EQ(HitManager::EnemyAtk_Time, 0);
    EXPECT_FALSE(RunPlayer::PlayerDead);
    EXPECT_TRUE(RunPlayer::Skill.empty());
    // The phase, the live objects and the settings belong to the process.
    EXPECT_EQ(RunDemoV2::status, Status::wait);
    EXPECT_TRUE(RunDemoV2::runDemo);
    EXPECT_TRUE(HitManager::hitManager);
    EXPECT_TRUE(Game::TakeScreenshot::settingOn);
}
