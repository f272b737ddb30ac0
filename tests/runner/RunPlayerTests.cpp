// The runner character in the real stage scene on real Box2D: fly input on keys and touch, sideways
// damping, the ground check, the HP bar and the report.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "frame/TagName.h"
#include "harness/TestGame.h"
#include "platform/physics/BoxCollider2D.h"
#include "platform/render/Camera.h"
#include "runner/RunPlayer.h"

using Engine::KeyCode;
using Engine::Vector2;
using Game::RunDemoV2;
using Game::RunPlayer;
using Game::Status;
using Harness::TestGame;

namespace {

// The platform matters to the fly tests: a finger lifts the player on a phone but not on a
// desktop.
Game::GameOptions On(Status phase, Engine::PlatformKind platform = Engine::PlatformKind::Desktop) {
    auto o = Harness::HeadlessOptions(phase);
    o.platform = platform;
    return o;
}

// Looks the player up anew at each call, because some tests build one game after another. A
// reference kept from an earlier game must not be used in the next.
RunPlayer& Player() {
    return *RunPlayer::runPlayer;
}
Engine::Rigidbody2D& Body() {
    return *Player().rigidbody2D;
}

// No gravity or drag, so that only the fly force and the damping change the speed.
void Weightless() {
    Body().gravityScale = 0;
    Body().drag = 0;
    Body().SetVelocity({0, 0});
}

}  // namespace

// Holds the controls for a fixed number of frames without gravity or drag, then compares the speed
// gained with what one control alone should give.
TEST(RunPlayer, FlyForceFromSpaceAndOneFingerAddsUp) {
    struct Case {
        const char* what;
        Engine::PlatformKind platform;
        bool space;
        int fingers;
        float lifts;  // how many times the force of one control
        bool effect;  // the fly effect plays while held
    };
    const auto phone = Engine::PlatformKind::Phone, desktop = Engine::PlatformKind::Desktop;
    // Touch counts only with exactly one finger down: a second finger cancels its lift instead of
    // doubling it. The last row shows that force and effect are separate, as Space still lifts
    // while two fingers keep the effect off.
    const Case cases[] = {
        {"space on desktop", desktop, true, 0, 1, true},
        {"finger on desktop", desktop, false, 1, 0, false},
        {"one finger on phone", phone, false, 1, 1, true},
        {"space and one finger on phone", phone, true, 1, 2, true},
        {"two fingers on phone", phone, false, 2, 0, false},
        {"space and two fingers", phone, true, 2, 1, false},
    };
    constexpr int kFrames = 12;  // low enough to stay under the sky limit
    for (const Case& c : cases) {
        TestGame g(On(Status::Tutorial, c.platform));  // no auto-run, fly input live
        Weightless();
        if (c.space) g.input().QueueKey(KeyCode::Space, true);
        for (int f = 0; f < c.fingers; ++f)
            g.input().QueueTouch(f, {300.0f + 200 * f, 500}, Engine::TouchPhase::Began);
        g.RunFrames(kFrames);
        EXPECT_EQ(Player().FlyEffect->IsPlaying(), c.effect) << c.what;
        // Physics steps of 0.02 s do not line up with frames of 1/60 s, so force may still be
        // waiting when the loop ends. Three more frames, 0.05 s, let a step take it up, and no new
        // force is added meanwhile.
        RunPlayer::PlayerDead = true;  // input off; the force of the last frames is spent by the next step
        g.RunFrames(3);
        // Each frame adds a force of FlyPower / 60, and a step turns force into speed as force *
        // 0.02 / mass. Twelve frames make FlyPower * 0.2 * 0.02 / mass, that is 0.004 * FlyPower /
        // mass for one control.
        const float one = Player().FlyPower * (1.0f / 60) * kFrames * 0.02f / Body().mass;
        EXPECT_NEAR(Body().velocity().y, c.lifts * one, 1e-3f * one + 1e-4f) << c.what;
    }
}

TEST(RunPlayer, SidewaysSpeedDampsToADeadStopOnTheFrameItWouldCrossZero) {
    for (float dir : {1.0f, -1.0f}) {
        TestGame g(On(Status::Tutorial));
        Weightless();
        Player().RigReduceXY = 4;
        const float perFrame = 4.0f / 60;
        // The upward speed of 2 is there to be watched: it must hold while the sideways speed
        // shrinks and go to zero only at the stop.
        Body().SetVelocity({0.5f * dir, 2});
        int frames = 0;
        // The limit of 100 frames ends the loop even if the speed never reaches zero; the count
        // below then fails.
        while (Body().velocity().x != 0 && frames < 100) {
            const Vector2 before = Body().velocity();
            g.RunFrames(1);
            ++frames;
            const Vector2 v = Body().velocity();
            if (v.x != 0) {
                EXPECT_NEAR(v.x, before.x - dir * perFrame, 1e-5f);
                EXPECT_FLOAT_EQ(v.y, 2);
            } else {
                EXPECT_EQ(v.y, 0) << "the stop takes the vertical speed too";
            }
        }
        // Seven frames leave 0.5 - 7 * 0.0667 = 0.033, less than one more frame takes away, so the
        // eighth stops the body.
        EXPECT_EQ(frames, 8) << dir;  // 0.5 / (4 / 60) = 7.5
    }
}

TEST(RunPlayer, GroundCheckWantsTheEngineTagNotALabel) {
    TestGame g(On(Status::Run));
    g.RunFrames(30);
    EXPECT_TRUE(Player().OnGround);  // the stage's own ground
    EXPECT_TRUE(Player().SpriteAni->GetBool("OnGround"));

    // Without gravity the player stays where it is put next, out of reach of the stage's own
    // ground.
    Weightless();
    const Engine::Vector3 high = Player().transform().position() + Engine::Vector3{0, 4, 0};
    Player().transform().SetPosition(high);
    auto* plank = g.world().CreateObject("Plank");
    // Inactive until its place, size and label are set, so that it enters the world complete.
    plank->SetActive(false);
    // The plank is 0.2 thick and centred 1.0 below the player's position, which puts its top 0.9
    // below.
    plank->transform().SetPosition(high - Engine::Vector3{0, 1.0f, 0});  // its top within the ray
    plank->AddComponent<Engine::BoxCollider2D>()->size = {30, 0.2f};
    // This is only a label held by a component; the engine's own tag is left unset until SetTag
    // below.
    plank->AddComponent<Game::TagName>()->m_TagName = "Ground";
    plank->SetActive(true);
    g.RunFrames(2);
    EXPECT_FALSE(Player().OnGround);
    EXPECT_FALSE(Player().SpriteAni->GetBool("OnGround"));
    EXPECT_FALSE(Player().RunEffect->IsPlaying());
    // Nothing but the tag changes here, so the tag alone must account for the player now being on
    // the ground.
    plank->SetTag("Ground");
    g.RunFrames(1);
    EXPECT_TRUE(Player().OnGround);
    EXPECT_TRUE(Player().RunEffect->IsPlaying());
}

TEST(RunPlayer, InTheBattleTheDustStopsAndOnGroundKeepsItsLastValue) {
    TestGame g(On(Status::Run));
    g.RunFrames(30);
    ASSERT_TRUE(Player().OnGround);
    ASSERT_TRUE(Player().RunEffect->IsPlaying());
    // Never released in this test, so the battle part runs with the control still held.
    g.input().QueueKey(KeyCode::Space, true);
    g.RunFrames(1);
    ASSERT_TRUE(Player().FlyEffect->IsPlaying());

    RunDemoV2::status = Status::HitBoss;
    g.RunFrames(1);  // the force added before the switch is spent
    // Called after the spent frame, so that it also wipes the speed which that last force gave.
    Weightless();
    Player().transform().SetPosition(Player().transform().position() +
                                     Engine::Vector3{0, 4, 0});  // far off the ground
    g.RunFrames(5);
    EXPECT_FALSE(Player().RunEffect->IsPlaying());
    EXPECT_FALSE(Player().FlyEffect->IsPlaying());
    // Still true 4 units up: the battle does not refresh the value, so it stays as it was when the
    // phase changed.
    EXPECT_TRUE(Player().OnGround);
    EXPECT_TRUE(Player().SpriteAni->GetBool("OnGround"));
    EXPECT_NEAR(Body().velocity().y, 0, 1e-4) << "no lift in the battle, Space held or not";
}

TEST(RunPlayer, HpBarShowsTheShareOfHitPoints) {
    TestGame g(On(Status::Run));
    struct Case {
        int hp;
        float fill;
    };
    // The fill is Hp out of 100, so 50 gives 0.5, and hit points below zero show an empty bar, not
    // a negative fill.
    for (const Case& c : {Case{100, 1}, Case{50, 0.5f}, Case{0, 0}, Case{-20, 0}}) {
        Player().M_data.Hp = c.hp;
        g.RunFrames(1);
        EXPECT_FLOAT_EQ(Player().PlayerHp_Bar->fillAmount(), c.fill) << c.hp;
    }
}

TEST(RunPlayer, FliesOnSpaceLandsWithDustAndTheCameraFollowsAtItsHeight) {
    TestGame g(On(Status::Run));
    g.RunFrames(30);
    EXPECT_EQ(Player().SpriteAni->CurrentStateName(), "Run");
    // Taken before the flight and compared again after the landing, to show that the camera keeps
    // its height.
    const float camY = Engine::Camera::Main()->transform().position().y;

    g.input().QueueKey(KeyCode::Space, true);
    g.RunFrames(60);
    EXPECT_FALSE(Player().OnGround);
    EXPECT_GT(Player().transform().position().y, -1.0f);
    EXPECT_EQ(Player().SpriteAni->CurrentStateName(), "Fly");
    EXPECT_TRUE(Player().FlyEffect->IsPlaying());
    EXPECT_FALSE(Player().RunEffect->IsPlaying());

    g.input().QueueKey(KeyCode::Space, false);
    g.RunFrames(1);
    EXPECT_FALSE(Player().FlyEffect->IsPlaying());
    int frames = 0;
    // Waits at most 300 frames, 5 s, for the fall; the assertion after it tells a landing from a
    // timeout.
    while (!Player().OnGround && frames++ < 300)
        g.RunFrames(1);
    ASSERT_TRUE(Player().OnGround);
    EXPECT_TRUE(Player().RunEffect->IsPlaying());
    // The animator shows the landing one frame after OnGround turns true.
    g.RunFrames(1);
    EXPECT_EQ(Player().SpriteAni->CurrentStateName(), "Land");
    // Twelve frames, 0.2 s, are enough for the landing animation to finish and give way to
    // running.
    g.RunFrames(12);
    EXPECT_EQ(Player().SpriteAni->CurrentStateName(), "Run");
    EXPECT_GT(Player().RunEffect->ParticleCount(), 0);
    EXPECT_FLOAT_EQ(Engine::Camera::Main()->transform().position().y, camY);

    // Carried right the whole time: the report says so in world units.
    const auto r = g.host().Report();
    // Asks for an x beyond -3.2, that is more than 2 units to the right of -5.2.
    EXPECT_GT(r["player"]["position"][0].get<float>(), -5.2f + 2.0f);
    EXPECT_EQ(r["player"]["OnGround"], true);
    EXPECT_EQ(r["player"]["M_data"]["MaxHp"], 100);
    EXPECT_EQ(r["player"]["PlayerDead"], false);
    EXPECT_EQ(r["player"]["IsDead"], false);
    EXPECT_NEAR(r["camera"][1].get<float>(), camY, 1e-6);
}
