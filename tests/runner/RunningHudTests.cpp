// The running HUD in the real stage scene: the distance bar with its marker, the item bar, the
// hit-point number and the dialog group.
#include <gtest/gtest.h>

#include "harness/TestGame.h"
#include "platform/core/GameObject.h"
#include "platform/physics/Collider2D.h"
#include "platform/render/Text.h"
#include "runner/DialogGroup.h"
#include "runner/RunPlayer.h"
#include "runner/UI_InRunningManager.h"

using Game::RunPlayer;
using Game::Status;
using Game::UI_InRunningManager;
using Harness::TestGame;

// Moves the character, sets its hit points or switches panels, then reads the bars, texts and
// panels back from the live scene. The HUD and the character are reached through static pointers,
// so a TestGame has to be built first. A new position or hit-point value shows up after a frame
// has run, while panel switches act at once and are checked without one.
TEST(RunningHud, TheDistanceBarFillsTowardsTheLevelEndAndTheMarkerIsNotClamped) {
    TestGame g(Harness::HeadlessOptions(Status::Tutorial));  // the character stays where it is put
    UI_InRunningManager& hud = *UI_InRunningManager::inRunningManager;
    RunPlayer& player = *RunPlayer::runPlayer;
    player.rigidbody2D->gravityScale = 0;
    // Passing the gate would end the run and hide the HUD; here only the distance counts.
    Engine::GameObject::Find("LvEnd")->GetComponent<Engine::Collider2D>()->SetEnabled(false);
    // Read before any case moves the character, because MaxDis is measured from the starting
    // position and the expected fills are shares of that distance.
    const float startX = player.transform().position().x;
    const float endX = hud.LvEnd->position().x;
    ASSERT_GT(hud.MaxDis(), 100.0f);
    EXPECT_FLOAT_EQ(hud.MaxDis(), endX - startX);
    struct Case {
        const char* what;
        float x;
        float fill;
        float marker;
    };
    const float span = endX - startX;
    // The expected values follow 1 - |distance left| / MaxDis, with 685 as the marker's full way.
    // A quarter of the span past the end gives 0.75, so the bar goes down again and the marker
    // stands at 0.75 x 685 = 513.75. A tenth behind the start gives -0.1: the fill is held at 0,
    // but the marker moves to -68.5.
    const Case cases[] = {
        {"at the start", startX, 0, 0},
        {"halfway", startX + span / 2, 0.5f, 342.5f},
        {"level with the level end", endX, 1, 685},
        {"past the level end", endX + span / 4, 0.75f, 513.75f},
        {"behind the start", startX - span / 10, 0, -68.5f},
    };
    for (const Case& c : cases) {
        player.transform().SetPosition({c.x, 0, 0});
        g.RunFrames(1);
        EXPECT_NEAR(hud.RunningBar->fillAmount(), c.fill, 1e-4) << c.what;
        EXPECT_NEAR(hud.UI_PlayerProgress->anchoredPosition().x, c.marker, 0.05f) << c.what;
        EXPECT_EQ(hud.UI_PlayerProgress->anchoredPosition().y, 0) << c.what;
        const auto r = g.host().Report();
        // Element 0 is the marker's x; the report must carry the unclamped value too.
        EXPECT_NEAR(r["runningHud"]["UI_PlayerProgress"][0].get<float>(), c.marker, 0.05f) << c.what;
    }
}

TEST(RunningHud, NumbersBesideTheBarsAndTheHudGoesWithTheBattle) {
    TestGame g(Harness::HeadlessOptions(Status::Run));
    UI_InRunningManager& hud = *UI_InRunningManager::inRunningManager;
    EXPECT_EQ(hud.ItemText->text(), "0 / 14");
    EXPECT_EQ(hud.ItemBar->fillAmount(), 0) << "empty before the first item";
    Game::RunDemoV2::runDemo->UI_Swich_HitBoss();
    // Asking for the whole hierarchy also covers a HUD that is hidden through a parent object.
    EXPECT_FALSE(hud.gameObject().activeInHierarchy());
}

// Both stages' run HUD show the hit points as a number beside the bar, 0 once a hit goes past death.
TEST(RunningHud, TheHitPointsShowAsANumberOnEachStage) {
    for (const char* stage : {"level", "timed"}) {
        SCOPED_TRACE(stage);
        auto options = Harness::HeadlessOptions(Status::Run);
        options.stage = stage;
        // Built anew for each stage, so the character and its text have to be fetched again inside
        // the loop.
        TestGame g(options);
        g.RunFrames(1);
        RunPlayer& player = *RunPlayer::runPlayer;
        ASSERT_TRUE(player.PlayerHp_Text);
        EXPECT_TRUE(player.PlayerHp_Text->gameObject().activeInHierarchy());
        EXPECT_EQ(player.PlayerHp_Text->text(), "100");
        player.M_data.Hp = 87;
        g.RunFrames(1);
        EXPECT_EQ(player.PlayerHp_Text->text(), "87");
        player.M_data.Hp = -5;
        g.RunFrames(1);
        EXPECT_EQ(player.PlayerHp_Text->text(), "0");
    }
}

TEST(DialogGroup, SetStateShowsOnePanelOrNone) {
    TestGame g(Harness::HeadlessOptions(Status::Run));
    auto& group = *Engine::GameObject::Find("Dialogs")->GetComponent<Game::DialogGroup>();
    Engine::GameObject& fly = *group.OnFlyDialog;
    Engine::GameObject& items = *group.ItemUpDialog;
    EXPECT_FALSE(fly.activeSelf());
    EXPECT_FALSE(items.activeSelf());
    struct Case {
        const char* what;
        const Engine::GameObject* obj;
        bool fly, items;
    };
    // The last two rows must close whatever is open: an object that is not one of the panels
    // matches neither of them, and null asks for none.
    const Case cases[] = {
        {"a panel of the group", &fly, true, false},
        {"another panel", &items, false, true},
        {"an object outside the group", Engine::GameObject::Find("Player"), false, false},
        {"none", nullptr, false, false},
    };
    for (const Case& c : cases) {
        // With nothing open beforehand, the rows that expect no panel would pass even if SetState
        // did nothing.
        group.SetState(&fly);  // something shown before
        group.SetState(c.obj);
        EXPECT_EQ(fly.activeSelf(), c.fly) << c.what;
        EXPECT_EQ(items.activeSelf(), c.items) << c.what;
    }
    group.SetStateByName("ItemUpDialog");
    EXPECT_TRUE(items.activeSelf());
    // A name that fits no panel works like null and closes the open one.
    group.SetStateByName("Nothing");
    EXPECT_FALSE(items.activeSelf());
}
