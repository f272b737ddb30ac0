// The pause: what it freezes, how it ends, when it may start, and the settings it keeps.
#include <gtest/gtest.h>

#include <filesystem>

#include "battle/HitManager.h"
#include "enemies/Enemy.h"
#include "frame/GameSettings.h"
#include "harness/TestGame.h"
#include "platform/audio/AudioDevice.h"
#include "platform/core/World.h"
#include "platform/render/Text.h"
#include "platform/tween/TransformTweens.h"
#include "results/InFinish.h"
#include "runner/RunPlayer.h"
#include "stage/PauseMenu.h"
#include "stage/RunDemoV2.h"

using Game::HitManager;
using Game::PauseMenu;
using Game::Status;
using Harness::TestGame;

namespace {

// Everything of a battle that moves by itself: the clocks, the counters, the row and its widgets, the
// enemy and the character.
struct BattleState {
    double time;
    float atkTime;
    int combo, score;
    std::vector<std::string> row;
    // Only slots that have an object add an entry, so a widget that appears or vanishes changes
    // the length as well.
    std::vector<Engine::Vector2> widgets;
    int enemyHp;
    float breakValue;
    Engine::Vector3 enemyAt, playerAt;
    // Compares floating-point members exactly: a drift of any size counts as movement.
    bool operator==(const BattleState&) const = default;
};

// Reads the state without running a frame. The stage must be loaded, because runPlayer is used
// unchecked.
BattleState Capture(TestGame& g) {
    // The braces zero the numbers, so two captures without an enemy still compare equal.
    BattleState s{};
    s.time = g.world().time().time;
    s.atkTime = HitManager::EnemyAtk_Time;
    s.combo = HitManager::Combo;
    s.score = HitManager::TotlaScore;
    for (auto& slot : g.Battle().arrowsDatas) {
        s.row.push_back(slot.ArrowDriect);
        if (slot.ArrowObj) s.widgets.push_back(slot.ArrowObj->transform().anchoredPosition());
    }
    // The cast gives null when there is no enemy, and the enemy's fields then keep their initial
    // values.
    if (Game::Enemy* e = dynamic_cast<Game::Enemy*>(g.Battle().enemy.Get())) {
        s.enemyHp = e->NowHp;
        s.breakValue = e->nowBreakValue;
        s.enemyAt = e->transform().position();
    }
    s.playerAt = Game::RunPlayer::runPlayer->transform().position();
    return s;
}

bool Paused(TestGame& g) {
    return g.world().Paused();
}

// The transition cover opens over the first half second: no pause before it is gone.
TestGame& Ready(TestGame& g) {
    // Sixty frames of 1/60 s make one second, twice what the cover needs.
    g.RunFrames(60);
    return g;
}

}  // namespace

TEST(PauseMenu, APausedBattleDoesNotMoveOver600Frames) {
    TestGame g;
    Ready(g);
    g.EnterFront();
    g.EnterFront();
    g.EnterWrong();  // tweens of the row and the counter shot are under way
    g.PressKey(Engine::KeyCode::Escape);
    ASSERT_TRUE(Paused(g));
    const BattleState before = Capture(g);
    for (int i = 0; i < 600; i += 20) {
        g.PressKey(Engine::KeyCode::W);  // the battle's keys and buttons do nothing while paused
        // The touch begins and ends in different frames, 500 units apart, so it would read as a
        // swipe to the right if the battle were listening.
        g.input().QueueTouch(0, {400, 400}, Engine::TouchPhase::Began);
        g.RunFrames(1);
        g.input().QueueTouch(0, {900, 400}, Engine::TouchPhase::Ended);
        g.RunFrames(17);
    }
    // The click may be refused or accepted; only an accepted click that also changed the battle
    // fails. The second capture is taken only when the click went through.
    EXPECT_FALSE(g.Click("up") && Capture(g) != before);
    EXPECT_TRUE(Paused(g));
    EXPECT_EQ(Capture(g), before);
    EXPECT_EQ(g.host().Report()["paused"], true);
}

TEST(PauseMenu, ResumingTheBattleCountsThreeTwoOneInRealTime) {
    TestGame g;
    Ready(g);
    g.PressKey(Engine::KeyCode::P);
    ASSERT_TRUE(Paused(g));
    ASSERT_TRUE(g.Click("Resume"));
    Engine::Text& countdown = *PauseMenu::pauseMenu->countdown;
    const double frozen = g.world().time().time;
    std::vector<std::string> seen;
    // The bound of 400 frames, over six seconds, ends the loop if the countdown never finishes.
    while (Paused(g) && seen.size() < 400) {
        // A hidden countdown is recorded as an empty string, so finding "3" at the front also
        // shows that it was visible from the first frame.
        seen.push_back(countdown.gameObject().activeInHierarchy() ? countdown.text() : "");
        g.RunFrames(1);
    }
    EXPECT_FALSE(Paused(g));
    // About three seconds of frames: "3" for a second, then "2", then "1".
    EXPECT_NEAR(static_cast<double>(seen.size()), 180, 2);
    EXPECT_EQ(seen.front(), "3");
    // Frame 90 is 1.5 s in and frame 150 is 2.5 s in. Both are the middle of their digit's second,
    // so a frame more or less does not matter.
    EXPECT_EQ(seen.at(90), "2");
    EXPECT_EQ(seen.at(150), "1");
    EXPECT_EQ(g.world().time().time, frozen);  // scaled time stood still through the countdown
    g.RunFrames(2);
    EXPECT_GT(g.world().time().time, frozen);
}

TEST(PauseMenu, ResumingTheRunIsImmediateAndEscapeFromAPageGoesBackToTheMenu) {
    TestGame g(Harness::HeadlessOptions(Status::Run));
    Ready(g);
    g.PressKey(Engine::KeyCode::Escape);
    ASSERT_TRUE(g.Click("Settings"));
    // The first Escape only leaves the settings page and the game stays paused. The second one,
    // from the menu, ends the pause with no countdown.
    g.PressKey(Engine::KeyCode::Escape);
    EXPECT_TRUE(Paused(g));
    EXPECT_TRUE(PauseMenu::pauseMenu->menu->activeSelf());
    g.PressKey(Engine::KeyCode::Escape);
    EXPECT_FALSE(Paused(g));
}

TEST(PauseMenu, FocusLossPausesButNotUnderTheCoverInTheTutorialNorOnTheResults) {
    {
        TestGame g(Harness::HeadlessOptions(Status::Run));
        Ready(g);
        // The focus change is queued as input, so it takes a frame before the pause can show.
        g.input().QueueFocus(false);
        g.RunFrames(1);
        EXPECT_TRUE(Paused(g));
        EXPECT_TRUE(PauseMenu::pauseMenu->menu->activeSelf());
    }
    {
        TestGame g(Harness::HeadlessOptions(Status::Run));  // the cover is still opening
        g.PressKey(Engine::KeyCode::Escape);
        EXPECT_FALSE(Paused(g));
        EXPECT_FALSE(PauseMenu::pauseMenu->pauseButton->activeSelf());
    }
    {
        TestGame g(Harness::HeadlessOptions(Status::Tutorial));
        Ready(g);
        // Both ways into a pause are tried before the single check.
        g.input().QueueFocus(false);
        g.PressKey(Engine::KeyCode::Escape);
        EXPECT_FALSE(Paused(g));
        EXPECT_FALSE(PauseMenu::pauseMenu->pauseButton->activeSelf());
    }
    {
        TestGame g(Harness::HeadlessOptions(Status::HitBoss));
        Ready(g);
        // The button is there during the battle, so its absence further down is due to the results
        // and not to the phase.
        EXPECT_TRUE(PauseMenu::pauseMenu->pauseButton->activeSelf());
        // With one point of health left the next enemy hit is fatal, and two seconds give the
        // results panel time to come up.
        Game::RunPlayer::runPlayer->M_data.Hp = 1;
        g.Battle().PlayerGetEnemyStraightAtk(true);
        g.RunSeconds(2);
        // An assertion, because the checks below prove nothing unless the results are really
        // showing.
        ASSERT_TRUE(Game::RunDemoV2::runDemo->UI_Finish->WasShown());
        g.input().QueueFocus(false);
        g.PressKey(Engine::KeyCode::Escape);
        EXPECT_FALSE(Paused(g));
        EXPECT_FALSE(PauseMenu::pauseMenu->pauseButton->activeSelf());
    }
}

TEST(PauseMenu, SettingsApplyAtOnceAndSurviveARelaunch) {
    // The name is fixed, so leftovers of an earlier run are removed first; otherwise the volume
    // would not start from its default.
    const std::string prefs = (std::filesystem::temp_directory_path() / "arrow-settings-relaunch").string();
    std::filesystem::remove_all(prefs);
    std::filesystem::remove(prefs + ".json");
    auto options = Harness::HeadlessOptions(Status::Run);
    // Both games get these same options, so the second one looks for its preferences where the
    // first wrote them.
    options.prefsDir = prefs;
    {
        TestGame g(options);
        Ready(g);
        g.Click("PauseButton");
        ASSERT_TRUE(Paused(g));
        g.Click("Settings");
        for (int i = 0; i < 3; ++i)
            g.Click("Down");  // the first "Down" is the music's
        EXPECT_FLOAT_EQ(Game::GameSettings::MusicVolume(), 0.4f);
        // The stored setting and the playing device are checked separately: a value that was saved
        // but not applied would pass the first check alone.
        EXPECT_FLOAT_EQ(Engine::AudioDevice::Current()->MusicVolume(), 0.4f);
        g.Click("Switch");  // reduce shake and flash
        EXPECT_TRUE(Game::GameSettings::ReduceShakeAndFlash());
        EXPECT_EQ(g.host().Report()["settings"]["reduceShakeAndFlash"], true);
        // The harness clears its preferences folder as the game goes: keep the file for the relaunch.
        std::filesystem::copy_file(prefs + "/preferences.json", prefs + ".json");
    }
    // The folder may have gone with the first game, and the rename needs it to exist.
    std::filesystem::create_directories(prefs);
    std::filesystem::rename(prefs + ".json", prefs + "/preferences.json");
    {
        TestGame g(options);
        EXPECT_FLOAT_EQ(Game::GameSettings::MusicVolume(), 0.4f);
        EXPECT_FLOAT_EQ(Engine::AudioDevice::Current()->MusicVolume(), 0.4f);
        EXPECT_TRUE(Game::GameSettings::ReduceShakeAndFlash());
        // The saved choice reaches the engine's shake switch during launch, without the menu being
        // opened.
        EXPECT_FALSE(Engine::ScreenShakeEnabled());
    }
    std::filesystem::remove_all(prefs);
}
