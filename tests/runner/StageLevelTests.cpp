// The designed level played through headless: the pilot's flight from the start to the battle, a
// runner death that ends on the results panel, and the far layers drifting slower than the ground.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "harness/TestGame.h"
#include "platform/core/GameObject.h"
#include "platform/core/StaticReset.h"
#include "platform/core/Time.h"
#include "platform/render/Camera.h"
#include "platform/render/Parallax.h"
#include "results/InFinish.h"
#include "runner/RunPlayer.h"

using Game::RunDemoV2;
using Game::RunPlayer;
using Game::Status;
using Harness::TestGame;

namespace {

int Bounces(TestGame& g) {
    int n = 0;
    for (const auto& line : g.world().logLines())
        if (line.text.rfind("反彈方向", 0) == 0) ++n;
    return n;
}

}  // namespace

TEST(StageLevel, ThePilotFliesFromTheStartThroughEveryItemIntoTheBattle) {
    auto options = Harness::HeadlessOptions(Status::Run, 7);
    options.autoplay = 1.0;  // the pilot flies the stage; the battle bot waits for the battle
    TestGame g(options);
    RunDemoV2& demo = *RunDemoV2::runDemo;
    RunPlayer& player = *RunPlayer::runPlayer;
    ASSERT_GE(demo.MaxItem, 8);
    float gateAt = -1, battleAt = -1;
    for (int frame = 0; frame < 100 * 60 && battleAt < 0; ++frame) {
        g.RunFrames(1);
        if (demo.StartHit && gateAt < 0) gateAt = Engine::Time::time();
        if (RunDemoV2::status == Status::HitBoss) battleAt = Engine::Time::time();
        ASSERT_FALSE(RunPlayer::PlayerDead) << "at x " << player.transform().position().x;
    }
    ASSERT_GT(battleAt, 0) << "the run never reached the battle; x " << player.transform().position().x;
    EXPECT_GT(gateAt, 60.0f) << "a level of a minute or more";
    EXPECT_LT(gateAt, 90.0f);
    EXPECT_NEAR(battleAt - gateAt, 3.0f, 0.05f) << "the walk";

    EXPECT_EQ(demo.GetItem, demo.MaxItem);
    EXPECT_EQ(player.M_data.Hp, player.M_data.MaxHp);
    EXPECT_EQ(Bounces(g), 0) << "no hazard touched";
    EXPECT_EQ(RunPlayer::Skill, (std::vector<std::string>{"AtkSkill", "ComboSkill", "SpeedSkill"}));
    // Ten points: attack x1.3, defence x1.1 (5.5 rounds to 6).
    EXPECT_EQ(player.M_data.NowAtk, 13);
    EXPECT_EQ(player.M_data.NowDef, 6);
    EXPECT_TRUE(player.TopBuff->IsPlaying());

    // The battle's composition: the character at the battle position, the camera settled on it.
    g.RunSeconds(3);
    const Engine::Vector3 battle = Engine::GameObject::Find("BattlePosition")->transform().position();
    EXPECT_NEAR(player.transform().position().x, battle.x, 1e-3);
    const Engine::Vector3 cam = Engine::Camera::Main()->transform().position();
    EXPECT_NEAR(cam.x - player.transform().position().x, 5.2f, 0.01f);
    EXPECT_EQ(cam.y, 0);
    const auto r = g.host().Report();
    EXPECT_EQ(r["stage"]["status"], "HitBoss");
    EXPECT_EQ(r["stage"]["StartHit"], true);
    EXPECT_EQ(r["player"]["Skill"].size(), 3u);
}

TEST(StageLevel, TheBattleFlagStandsTheCharacterWhereTheWalkEnds) {
    TestGame g(Harness::HeadlessOptions(Status::HitBoss));
    const Engine::Vector3 battle = Engine::GameObject::Find("BattlePosition")->transform().position();
    const Engine::Vector3 at = RunPlayer::runPlayer->transform().position();
    EXPECT_NEAR(at.x, battle.x, 1e-3);
    EXPECT_NEAR(Engine::Camera::Main()->transform().position().x - at.x, 5.2f, 1e-3);
    EXPECT_TRUE(RunDemoV2::runDemo->UI_HitBoss->activeSelf());
}

TEST(StageLevel, ARunnerDeathEndsOnTheResultsPanelOnceTheCharacterRests) {
    TestGame g(Harness::HeadlessOptions(Status::Run));  // nobody flies: the first buoy is the end
    int frames = 0;
    while (!RunPlayer::PlayerDead && frames++ < 30 * 60)
        g.RunFrames(1);
    ASSERT_TRUE(RunPlayer::PlayerDead);
    const float diedAt = Engine::Time::time();
    Game::InFinish& results = *RunDemoV2::runDemo->UI_Finish;
    while (!results.WasShown() && Engine::Time::time() - diedAt < 3)
        g.RunFrames(1);
    ASSERT_TRUE(results.WasShown());
    EXPECT_LE(Engine::Time::time() - diedAt, 2.0f + 1.0f / 30);
    EXPECT_GE(Engine::Time::time() - diedAt, 0.25f);
    EXPECT_TRUE(results.gameObject().activeSelf());
    EXPECT_FALSE(RunDemoV2::runDemo->UI_InRunnig->activeSelf());
    EXPECT_EQ(RunDemoV2::status, Status::Run);
    g.RunSeconds(3);
    const auto r = g.host().Report();
    EXPECT_EQ(r["results"]["shown"], true);
    EXPECT_EQ(r["player"]["PlayerDead"], true);
    Engine::StaticReset::Run(Engine::ResetScope::Play);  // what a restart does
    EXPECT_FALSE(RunPlayer::PlayerDead) << "a new play must not start dead";
}

TEST(StageLevel, FarLayersDriftSlowerThanTheGround) {
    TestGame g(Harness::HeadlessOptions(Status::Run));
    const auto camX = [] { return Engine::Camera::Main()->transform().position().x; };
    struct Layer {
        const char* name;
        Engine::Transform* t;
        float x0;
    };
    std::vector<Layer> layers;
    for (const char* name : {"FarIslands", "Sea"}) {
        Engine::Transform& t = Engine::GameObject::Find(name)->transform();
        layers.push_back({name, &t, t.position().x});
    }
    const float cam0 = camX();
    g.RunSeconds(16);
    const float moved = camX() - cam0;
    ASSERT_GT(moved, 30.0f);
    for (const Layer& l : layers) {
        const auto& p = *l.t->gameObject().GetComponent<Engine::Parallax>();
        ASSERT_GT(p.follow, 0.0f);
        ASSERT_LT(p.follow, 1.0f);
        // Up to whole wrap widths, the layer took its share of the camera's way.
        const float rest = l.t->position().x - l.x0 - moved * p.follow;
        const float turns = rest / p.wrapWidth;
        EXPECT_NEAR(turns, std::round(turns), 1e-3) << l.name;
        // And it is always in front of the camera.
        EXPECT_LE(std::abs(l.t->position().x - camX()), p.wrapWidth / 2 + 1e-3) << l.name;
    }
}
