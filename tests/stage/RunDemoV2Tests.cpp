// The stage controller: auto-run, camera follow, item count and the phase across a stage reload.
#include <gtest/gtest.h>

#include "frame/TagName.h"
#include "harness/TestGame.h"
#include "platform/render/Camera.h"
#include "platform/storage/Preferences.h"
#include "platform/task/Awaitables.h"
#include "results/InFinish.h"
#include "runner/RunPlayer.h"

using Game::RunDemoV2;
using Game::Status;
using Harness::TestGame;

namespace {
// The items ("Item1") placed in the stage scene.
constexpr float kLevelItems = 14;
// Fetched again on each call. The reference belongs to the current scene and must not be kept
// across a reload.
Engine::Transform& Cam() {
    return Engine::Camera::Main()->transform();
}
// Needs a loaded stage: runDemo is empty between an unload and the next load.
Engine::Transform& PlayerT() {
    return RunDemoV2::runDemo->Player->transform();
}
}  // namespace

TEST(RunDemoV2, CameraFollowFactors) {
    struct Case {
        float factor;
        float expectedShareAfterOneStep;  // of the distance to the target
    };
    // The factor acts as if limited to 0..1: -1 leaves the camera where it is, like 0, and 2 lands
    // on the target without overshooting, like 1.
    const Case cases[] = {{-1, 0}, {0, 0}, {0.1f, 0.1f}, {1, 1}, {2, 1}};
    for (const Case& c : cases) {
        TestGame g(Harness::HeadlessOptions(Status::HitBoss));
        RunDemoV2::runDemo->CameraMoveSpeed = c.factor;
        g.RunFrames(30);  // settle where the follow leaves it
        const float startX = Cam().position().x;
        PlayerT().SetPosition(PlayerT().position() + Engine::Vector3{10, 0, 0});
        // The camera had settled on its target, so moving the character by 10 moves the target by
        // 10. A factor of 0.1 must then bring the camera 1 unit closer in one step.
        const float targetX = startX + 10;
        // One frame of 1/60 s holds at most one 0.02 s step; run until exactly one step happened.
        const double steps0 = g.world().time().fixedTime;
        // fixedTime changes only when a step runs, so the loop stops right after the first one.
        while (g.world().time().fixedTime == steps0)
            g.RunFrames(1);
        EXPECT_NEAR(Cam().position().x - startX, (targetX - startX) * c.expectedShareAfterOneStep, 1e-3)
            << "factor " << c.factor;
    }
}

TEST(RunDemoV2, CameraHeightStaysLockedWhileTheCharacterFlies) {
    TestGame g(Harness::HeadlessOptions(Status::HitBoss));
    // At factor 1 the camera reaches its target in a single step, so ten frames are plenty and any
    // height it followed would show in full.
    RunDemoV2::runDemo->CameraMoveSpeed = 1;
    const float y0 = Cam().position().y;
    PlayerT().SetPosition(PlayerT().position() + Engine::Vector3{3, 4, 0});
    g.RunFrames(10);
    EXPECT_FLOAT_EQ(Cam().position().y, y0);
    // The camera starts at x 0 and the character at -5.2, so the camera stays 5.2 ahead.
    EXPECT_NEAR(Cam().position().x - PlayerT().position().x, 0 - (-5.2f), 1e-3);  // the start offset holds
}

TEST(RunDemoV2, AutoRunOnlyInRunAndStopsWhenTheRunnerDies) {
    TestGame g(Harness::HeadlessOptions(Status::Run));
    const float x0 = PlayerT().position().x;
    g.RunSeconds(1.0);
    EXPECT_NEAR(PlayerT().position().x - x0, RunDemoV2::runDemo->MoveSpeed * 1.0f, 0.1f);
    // Sets only the flag, without the death sequence, to show that the flag alone stops the run.
    Game::RunPlayer::PlayerDead = true;
    const float x1 = PlayerT().position().x;
    g.RunSeconds(0.5);
    EXPECT_FLOAT_EQ(PlayerT().position().x, x1);
    for (Status s : {Status::Tutorial, Status::HitBoss}) {
        // Cleared again so that the phase is the only thing left to hold the character still.
        Game::RunPlayer::PlayerDead = false;
        RunDemoV2::status = s;
        const float x = PlayerT().position().x;
        g.RunSeconds(0.5);
        EXPECT_FLOAT_EQ(PlayerT().position().x, x) << Engine::EnumName(s);
    }
}

TEST(RunDemoV2, CountsActiveItemLabelsOnly) {
    TestGame g(Harness::HeadlessOptions(Status::Run));
    EXPECT_EQ(RunDemoV2::runDemo->MaxItem, kLevelItems);
    EXPECT_EQ(RunDemoV2::runDemo->GetItem, 0);
    Engine::GameObject::Find("Iron")->SetActive(false);
    Engine::GameObject::Find("Wood")->GetComponent<Game::TagName>()->m_TagName = "Item2";
    // The count is taken when this runs, not kept up to date: one item switched off and one
    // relabelled leave 14 - 2 = 12.
    RunDemoV2::runDemo->LevelSetting();
    EXPECT_EQ(RunDemoV2::runDemo->MaxItem, kLevelItems - 2);
}

TEST(RunDemoV2, PhaseSurvivesAStageReload) {
    TestGame g(Harness::HeadlessOptions(Status::HitBoss));
    // The id tells the two controllers apart even if the new one is placed at the old address.
    const auto first = RunDemoV2::runDemo->InstanceId();
    auto unload = g.world().UnloadSceneAsync(1);
    g.RunFrames(1);
    ASSERT_TRUE(unload->isDone);
    EXPECT_FALSE(RunDemoV2::runDemo);  // the controller died with its scene
    // Set while no controller exists, so the value has to outlive the scene by itself.
    RunDemoV2::status = Status::Run;
    // A reload goes through the tutorial gate: with the tutorial done it keeps the stage in Run.
    Engine::Preferences::Current().SetString("TutorialFinish", "Finish");
    auto load = g.world().LoadSceneAsync(1, Engine::LoadSceneMode::Additive);
    g.RunFrames(2);
    ASSERT_TRUE(load->isDone);
    ASSERT_TRUE(RunDemoV2::runDemo);
    EXPECT_NE(RunDemoV2::runDemo->InstanceId(), first);
    EXPECT_EQ(RunDemoV2::status, Status::Run);
    EXPECT_EQ(RunDemoV2::runDemo->MaxItem, kLevelItems);
}

TEST(RunDemoV2, PanelsSwitchForTheBattleAndTheResults) {
    TestGame g(Harness::HeadlessOptions(Status::Run));
    // The reference holds for the whole test because the stage is not reloaded here.
    auto& rd = *RunDemoV2::runDemo;
    EXPECT_TRUE(rd.UI_InRunnig->activeSelf());
    EXPECT_FALSE(rd.UI_HitBoss->activeSelf());
    rd.UI_Swich_HitBoss();
    EXPECT_FALSE(rd.UI_InRunnig->activeSelf());
    EXPECT_TRUE(rd.UI_HitBoss->activeSelf());
    EXPECT_FALSE(rd.UI_Finish->gameObject().activeSelf());
    // The last of the three values is the total score, which the panel must hand back below.
    rd.UISwichUI_Finish({2, 30, 400});
    EXPECT_FALSE(rd.UI_HitBoss->activeSelf());
    EXPECT_TRUE(rd.UI_Finish->gameObject().activeSelf());
    EXPECT_EQ(rd.UI_Finish->Shown().totalScore, 400);
}
