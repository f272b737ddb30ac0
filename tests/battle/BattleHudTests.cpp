// The battle HUD parts a player reads: the character's health and the one-time trick legend.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "battle/HeroHpBar.h"
#include "battle/TrickLegend.h"
#include "enemies/Enemy.h"
#include "harness/TestGame.h"
#include "platform/core/GameObject.h"
#include "runner/RunPlayer.h"
#include "stage/RunDemoV2.h"

using Game::ArrowState;
using Harness::TestGame;

namespace {

Game::HeroHpBar& HpBar() {
    auto* bar = Engine::GameObject::Find("HeroHp")->GetComponent<Game::HeroHpBar>();
    if (!bar) throw std::runtime_error("no HeroHpBar");
    return *bar;
}

Game::TrickLegend& Legend() {
    auto* legend = Engine::GameObject::Find("TrickLegend")->GetComponent<Game::TrickLegend>();
    if (!legend) throw std::runtime_error("no TrickLegend");
    return *legend;
}

}  // namespace

TEST(BattleHud, HeroHpFollowsEveryHitAndShowsZeroPastDeath) {
    TestGame g;
    g.RunFrames(2);
    Game::PlayerData& d = Game::RunPlayer::runPlayer->M_data;
    EXPECT_EQ(HpBar().Label->text(), "HP 100/100");
    EXPECT_FLOAT_EQ(HpBar().Bar->fillAmount(), 1.0f);
    const int hit = g.Battle().enemy->ATK - d.NowDef;
    g.Battle().PlayerGetEnemyStraightAtk(true);
    g.RunFrames(1);
    EXPECT_EQ(HpBar().Label->text(), "HP " + std::to_string(100 - hit) + "/100");
    EXPECT_FLOAT_EQ(HpBar().Bar->fillAmount(), (100 - hit) / 100.0f);
    // The caption follows the maximum too, and puts itself back over any other text.
    d.MaxHp = 120;
    g.RunFrames(1);
    EXPECT_EQ(HpBar().Label->text(), "HP " + std::to_string(100 - hit) + "/120");
    HpBar().Label->SetText("?");
    g.RunFrames(1);
    EXPECT_EQ(HpBar().Label->text(), "HP " + std::to_string(100 - hit) + "/120");
    d.MaxHp = 100;
    // The last hit takes Hp below 0 by the rule; the HUD and the report say 0.
    d.Hp = 2;
    g.Battle().PlayerGetEnemyStraightAtk(true);
    g.RunFrames(1);
    EXPECT_LT(d.Hp, 0);
    EXPECT_EQ(HpBar().Label->text(), "HP 0/100");
    EXPECT_FLOAT_EQ(HpBar().Bar->fillAmount(), 0.0f);
    EXPECT_EQ(g.host().Report()["player"]["M_data"]["Hp"], 0);
}

TEST(BattleHud, EachTrickIsExplainedOnceAndNeverAgainAfterARestart) {
    Game::GameOptions options = Harness::HeadlessOptions();
    std::string saved;
    {
        TestGame g(options);
        Game::HitManager::EnemyAtk_Time = 1e9f;  // the tricks come only from the test
        g.RunFrames(2);
        EXPECT_FALSE(Legend().Showing());
        g.Slot(6).arrowState = ArrowState::Reverse;
        g.RunFrames(1);
        ASSERT_TRUE(Legend().Showing());
        EXPECT_EQ(Legend().Shown(), ArrowState::Reverse);
        EXPECT_NE(Legend().Title->text().find("Reversed"), std::string::npos);
        EXPECT_NE(Legend().Body->text().find("opposite"), std::string::npos);
        g.RunSeconds(Legend().showSeconds + 0.1);
        EXPECT_FALSE(Legend().Showing()) << "the card goes by itself; the battle never waits for it";
        g.Slot(7).arrowState = ArrowState::Reverse;
        g.RunFrames(2);
        EXPECT_FALSE(Legend().Showing()) << "a trick is explained once";
        const auto prefs = std::filesystem::path(g.host().options().prefsDir) / "preferences.json";
        std::ifstream in(prefs);
        std::stringstream text;
        text << in.rdbuf();
        saved = text.str();
    }
    // A new start of the game finds the preferences as the last one left them.
    options = Harness::HeadlessOptions();
    std::filesystem::create_directories(options.prefsDir);
    std::ofstream(std::filesystem::path(options.prefsDir) / "preferences.json") << saved;
    TestGame g(options);
    Game::HitManager::EnemyAtk_Time = 1e9f;
    g.RunFrames(2);
    g.Slot(6).arrowState = ArrowState::Reverse;
    g.RunFrames(1);
    EXPECT_FALSE(Legend().Showing());
    g.Slot(7).arrowState = ArrowState::Swap;
    g.RunFrames(1);
    ASSERT_TRUE(Legend().Showing());
    EXPECT_EQ(Legend().Shown(), ArrowState::Swap);
}

// Nothing of the battle shows on the results: the enemy's break gauge goes with the battle HUD.
TEST(BattleHud, TheResultsHideTheEnemysBreakGauge) {
    TestGame g;
    g.RunFrames(2);
    Game::Enemy* enemy = g.Battle().enemy.Get();
    ASSERT_TRUE(enemy && enemy->breakBar);
    EXPECT_TRUE(enemy->breakBar->gameObject().activeInHierarchy());
    Game::RunDemoV2::runDemo->UISwichUI_Finish(Game::FinishData{});
    g.RunFrames(1);
    EXPECT_FALSE(enemy->breakBar->gameObject().activeInHierarchy());
}
