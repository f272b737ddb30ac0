// The runner's contacts on real Box2D in the real stage scene: hazards and their cooldown, labels,
// items counted once, the grade of the run and the level end with its walk into the battle.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "battle/HitManager.h"
#include "frame/TagName.h"
#include "harness/TestGame.h"
#include "platform/anim/Animation.h"
#include "platform/physics/BoxCollider2D.h"
#include "platform/render/Text.h"
#include "results/InFinish.h"
#include "runner/RunPlayer.h"
#include "runner/UI_InRunningManager.h"

using Engine::Vector3;
using Game::RunDemoV2;
using Game::RunPlayer;
using Game::Status;
using Harness::TestGame;

namespace {

// Puts the live character beside purpose-made boxes or across the stage's own gate, runs frames,
// then checks hit points, tint, animation triggers, log lines and status. The helpers reach the
// character through the static RunPlayer::runPlayer, so a TestGame has to exist before they are
// called. Box measures from where the character is at that moment, so Float comes first and also
// takes away gravity and drag that would spoil the set-up. Contacts made by moving things need
// frames to be run before they are delivered. The grading functions are static and are tested
// without a game.
RunPlayer& Player() {
    return *RunPlayer::runPlayer;
}

// No gravity, no drag and high in the sky, clear of everything the level placed.
void Float(Vector3 at = {-5.2f, 2.4f, 0}) {
    Player().rigidbody2D->gravityScale = 0;
    Player().rigidbody2D->drag = 0;
    // With drag at 0 nothing slows the body, so a speed left over from the level's start would
    // carry it on through the whole test.
    Player().rigidbody2D->SetVelocity({0, 0});
    Player().transform().SetPosition(at);
}

// A box beside the character, relative to its position; a trigger area or a solid one.
Engine::GameObject* Box(TestGame& g, const std::string& label, Vector3 offset, Engine::Vector2 size,
                        bool trigger) {
    Engine::GameObject* go = g.world().CreateObject("Box " + label);
    // Inactive while it is put together, so that the collider's size, its trigger flag and the
    // label are all set before the object takes part in the scene.
    go->SetActive(false);
    // The offset is applied once; the box does not follow the character afterwards.
    go->transform().SetPosition(Player().transform().position() + offset);
    auto* box = go->AddComponent<Engine::BoxCollider2D>();
    box->size = size;
    box->isTrigger = trigger;
    // An empty label leaves out the TagName component altogether, which is not the same as a
    // component with an empty name.
    if (!label.empty()) go->AddComponent<Game::TagName>()->m_TagName = label;
    go->AddComponent<Engine::Animation>();  // what an item needs for its pick-up clip
    go->SetActive(true);
    return go;
}

// Compares whole lines, so a direction has to be written with the logged two decimals, as in
// (-1.00, 0.00, 0.00).
bool Logged(TestGame& g, const std::string& text) {
    for (const auto& line : g.world().logLines())
        if (line.text == text) return true;
    return false;
}

// Counts the bounces in any direction. Searching backwards from position 0 can match only at the
// very start of a line, so rfind works here as a starts-with test.
int Bounces(TestGame& g) {
    int n = 0;
    for (const auto& line : g.world().logLines())
        if (line.text.rfind("反彈方向", 0) == 0) ++n;
    return n;
}

Engine::Color Tint() {
    return Player().Tint();
}

}  // namespace

TEST(RunnerHazard, AQuickPassCostsOneAndLingeringThenLeavingCostsAHundredMore) {
    struct Case {
        const char* what;
        float width;  // of the laser along the run; the run is 3 units per second
        int lost;
    };
    // The 1.5 s cooldown separates the two cases. A laser of 0.3 units is crossed in about 0.1 s
    // plus the body's own width, so the exit falls within the cooldown and is ignored. One of 6
    // units takes at least 2 s, so the exit comes after the cooldown and costs 100 on top of the 1
    // for entering.
    for (const Case& c : {Case{"quick pass", 0.3f, 1}, Case{"lingering", 6.0f, 101}}) {
        TestGame g(Harness::HeadlessOptions(Status::Run));
        Float();
        // 500 leaves room for the dearer case, which ends at 500 - 101 = 399, so no death cuts the
        // run short.
        Player().M_data.MaxHp = Player().M_data.Hp = 500;
        // Adding half the width keeps the near edge 1.5 units ahead in both cases, so the cases
        // differ in the far edge alone.
        Box(g, "RayDead", {1.5f + c.width / 2, 0, 0}, {c.width, 0.3f}, true);
        // The far edge of the wide laser is 7.5 units ahead, 2.5 s at running speed, so 4.5 s
        // leaves time for the exit to be handled.
        g.RunSeconds(4.5);
        EXPECT_EQ(Player().M_data.Hp, 500 - c.lost) << c.what;
        // A hit that counts logs one bounce, so the lingering runner has two: one from entering
        // and one from leaving.
        EXPECT_EQ(Bounces(g), c.lost == 1 ? 1 : 2) << c.what;
        EXPECT_FALSE(RunPlayer::PlayerDead) << c.what;
    }
}

TEST(RunnerHazard, ASolidHitCostsAHundredPushesBackAndAnEmptiedHpKills) {
    struct Case {
        int hp;
        bool dies;
    };
    // The two rows stand on either side of the limit: 101 - 100 leaves 1 and the runner lives, 100
    // - 100 leaves exactly 0 and that is already death.
    for (const Case& c : {Case{101, false}, Case{100, true}}) {
        TestGame g(Harness::HeadlessOptions(Status::Tutorial));  // no auto-run: the body's own speed
        Float();
        Player().M_data.Hp = c.hp;
        Player().SpriteAni->SetEnabled(false);  // keeps the trigger it is given for us to read
        Box(g, "RayDead", {1.2f, 0, 0}, {0.6f, 0.6f}, false);
        Player().rigidbody2D->SetVelocity({3, 0});
        int frames = 0;
        // Stops on the frame whose hit starts the cooldown, before later frames can change the
        // tint or the trigger. The limit of 60 frames turns a missed collision into a failed
        // assertion instead of an endless loop.
        while (!Player().DmgColdDown && frames++ < 60)
            g.RunFrames(1);
        ASSERT_TRUE(Player().DmgColdDown) << c.hp;
        EXPECT_EQ(Player().M_data.Hp, c.hp - 100);
        EXPECT_EQ(RunPlayer::PlayerDead, c.dies) << c.hp;
        EXPECT_EQ(Tint(), c.dies ? Engine::Color(0, 0, 0, 1) : Engine::Color(0, 1, 0, 1)) << c.hp;
        EXPECT_TRUE(Player().SpriteAni->IsTriggerSet("Hit")) << "hit on the side";
        EXPECT_TRUE(Logged(g, "反彈方向(-1.00, 0.00, 0.00)"));
        g.RunFrames(2);
        // The box is on the right, so a body that came in at +3 must now be moving left.
        EXPECT_LT(Player().rigidbody2D->velocity().x, -1.0f) << "knocked back";
        // Together with the two frames above, this outlasts the 1.5 s cooldown.
        g.RunSeconds(1.5);
        EXPECT_EQ(Tint(), Engine::Color::White()) << "the cooldown's end whitens even a dead runner";
        EXPECT_FALSE(Player().DmgColdDown);
    }
}

TEST(RunnerHazard, TheSideOfTheHazardPicksTheTrigger) {
    struct Case {
        const char* where;
        Vector3 offset;
        const char* trigger;
        const char* direction;
    };
    // The logged direction points from the hazard to the character: a box 1 unit below gives (0,
    // 1, 0) and the foot trigger. Each row must set its own trigger and leave the other two unset.
    const Case cases[] = {
        {"below (landing on it)", {0, -1.0f, 0}, "HitFoot", "反彈方向(0.00, 1.00, 0.00)"},
        {"beside", {0.6f, 0, 0}, "Hit", "反彈方向(-1.00, 0.00, 0.00)"},
        {"above", {0, 1.0f, 0}, "HitHead", "反彈方向(0.00, -1.00, 0.00)"},
    };
    for (const Case& c : cases) {
        TestGame g(Harness::HeadlessOptions(Status::Tutorial));
        Float();
        Player().SpriteAni->SetEnabled(false);
        Box(g, "RayDead", c.offset, {0.6f, 0.6f}, true);
        g.RunFrames(2);
        // A trigger area takes 1 from the starting 100, where a solid hit would take 100.
        EXPECT_EQ(Player().M_data.Hp, 99) << c.where;
        for (const char* t : {"Hit", "HitHead", "HitFoot"})
            EXPECT_EQ(Player().SpriteAni->IsTriggerSet(t), std::string(t) == c.trigger)
                << c.where << " " << t;
        EXPECT_TRUE(Logged(g, c.direction)) << c.where;
    }
}

TEST(RunnerHazard, TwoHazardsInOneStepCostOnceAndCoolingIgnoresHazards) {
    TestGame g(Harness::HeadlessOptions(Status::Tutorial));
    Float();
    // The boxes span 0 to 0.6 and -0.6 to 0 around the character's centre, so both overlap the
    // body from the first step. Whichever contact is handled first starts the cooldown, and the
    // other one finds it running.
    Box(g, "RayDead", {0.3f, 0, 0}, {0.6f, 0.6f}, true);
    Box(g, "RayDead", {-0.3f, 0, 0}, {0.6f, 0.6f}, true);
    g.RunFrames(2);
    EXPECT_EQ(Player().M_data.Hp, 99);
    EXPECT_EQ(Bounces(g), 1);
    Box(g, "RayDead", {0, 0.3f, 0}, {0.6f, 0.6f}, true);  // within the 1.5 s
    g.RunFrames(2);
    // The new box is ignored completely while cooling: it takes no hit points and logs no bounce.
    EXPECT_EQ(Player().M_data.Hp, 99);
    EXPECT_EQ(Bounces(g), 1);
}

TEST(RunnerContacts, LabelsAreTestedItemThenHazardThenContainedSkill) {
    struct Case {
        const char* label;
        float items;
        std::vector<std::string> skills;
        int lost;
    };
    // Item and hazard labels must match exactly, while a skill is any label that contains "Skill",
    // capital included. So "Item2" and "skill" do nothing, and "RayDeadSkill" misses the hazard
    // test, costs no hit points and is collected under its full label.
    const Case cases[] = {
        {"Item1", 1, {}, 0},
        {"RayDead", 0, {}, 1},
        {"MySkill", 0, {"MySkill"}, 0},
        {"skill", 0, {}, 0},
        {"RayDeadSkill", 0, {"RayDeadSkill"}, 0},
        {"Item2", 0, {}, 0},
    };
    for (const Case& c : cases) {
        TestGame g(Harness::HeadlessOptions(Status::Tutorial));
        Float();
        Engine::GameObject* go = Box(g, c.label, {0, 0, 0}, {0.5f, 0.5f}, true);
        // The raw pointer must not be used once the object is destroyed; the Ref can still be
        // asked, and tests false when its object is gone.
        const Engine::Ref<Engine::GameObject> ref = go;
        g.RunFrames(2);
        EXPECT_EQ(RunDemoV2::runDemo->GetItem, c.items) << c.label;
        EXPECT_EQ(RunPlayer::Skill, c.skills) << c.label;
        EXPECT_EQ(Player().M_data.Hp, 100 - c.lost) << c.label;
        EXPECT_EQ(!ref, !c.skills.empty()) << c.label << ": only a skill pick-up is destroyed";
    }
}

TEST(RunnerContacts, AnItemCountsOnceItsClipHidesItAndSwitchesItsTriggerOff) {
    TestGame g(Harness::HeadlessOptions(Status::Tutorial));
    Float();
    Engine::GameObject& wood = *Engine::GameObject::Find("Wood");
    auto* trigger = wood.GetComponent<Engine::Collider2D>();
    // The first pass collects the item and gives its clip time to play. The second brings it back
    // onto the character, which must add nothing because the trigger is off by then.
    for (int pass = 0; pass < 2; ++pass) {
        wood.transform().SetPosition(Player().transform().position());
        g.RunSeconds(0.5);
        wood.transform().SetPosition(Player().transform().position() + Vector3{3, 0, 0});
        g.RunSeconds(0.2);
    }
    EXPECT_EQ(RunDemoV2::runDemo->GetItem, 1);
    EXPECT_FALSE(trigger->Enabled());
    EXPECT_NEAR(wood.transform().localScale().x, 0, 1e-4);
    auto& hud = *Game::UI_InRunningManager::inRunningManager;
    // The bar shows the collected share of the stage's 14 items; the text and the report below
    // have to agree with it.
    EXPECT_FLOAT_EQ(hud.ItemBar->fillAmount(), 1.0f / 14);
    EXPECT_EQ(hud.ItemText->text(), "1 / 14");
    const auto r = g.host().Report();
    EXPECT_EQ(r["stage"]["GetItem"], 1.0);
    EXPECT_EQ(r["stage"]["MaxItem"], 14.0);
    EXPECT_FLOAT_EQ(r["runningHud"]["ItemBar"].get<float>(), 1.0f / 14);
}

TEST(RunnerGrade, PointsFromItemsAndHealth) {
    struct Case {
        float got, max;
        int hp, maxHp;
        int point;
    };
    // Items give up to 6 points and health up to 4. For 10 of 12 items the ratio 0.83 gives 4 and
    // full health adds 4, making 8; 9 of 12 gives one point less. Health below zero adds nothing,
    // so the last row keeps just the 6 for its full set of items.
    const Case cases[] = {
        {12, 12, 100, 100, 10},                        // all items, full health
        {13, 12, 100, 100, 8},                         // more than counted: 4, not 6
        {0, 0, 100, 100, 4},                           // no items in the level: 0
        {10, 12, 100, 100, 8},  {9, 12, 100, 100, 7},  // r 0.75 is not above 0.75
        {7, 12, 51, 100, 5},    {3, 12, 50, 100, 2},  {1, 12, 1, 100, 2},
        {0, 12, 0, 100, 0},     {12, 12, -5, 100, 6},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RunPlayer::Point(c.got, c.max, c.hp, c.maxHp), c.point)
            << c.got << "/" << c.max << " hp " << c.hp << "/" << c.maxHp;
    struct Grade {
        int point;
        float atk, def;
        int effect;
    };
    // The rows stand at the edges of the bands: 10 alone, 9 and 8, 7 down to 5, 4 and 3, and no
    // bonus from 2 down. Of these, only 10 points raise the defence.
    for (const Grade& gr : {Grade{10, 1.3f, 1.1f, 3}, Grade{9, 1.2f, 1, 3}, Grade{8, 1.2f, 1, 3},
                            Grade{7, 1.15f, 1, 2}, Grade{5, 1.15f, 1, 2}, Grade{4, 1.1f, 1, 1},
                            Grade{3, 1.1f, 1, 1}, Grade{2, 1, 1, 0}, Grade{0, 1, 1, 0}}) {
        const RunPlayer::Bonus b = RunPlayer::BonusFor(gr.point);
        EXPECT_FLOAT_EQ(b.atk, gr.atk) << gr.point;
        EXPECT_FLOAT_EQ(b.def, gr.def) << gr.point;
        EXPECT_EQ(b.effect, gr.effect) << gr.point;
    }
}

TEST(RunnerLevelEnd, LeavingTheGateGradesWalksToTheBattleAndASecondExitRecomputes) {
    TestGame g(Harness::HeadlessOptions(Status::Run));
    Float();
    RunDemoV2::status = Status::Tutorial;  // no auto-run: the test carries the character
    Player().M_data.Atk = 20;
    Player().M_data.Def = 10;
    RunDemoV2& demo = *RunDemoV2::runDemo;
    // A full set of items is worth 6 and untouched health 4, so the first crossing is graded with
    // 10 points.
    demo.GetItem = demo.MaxItem;
    const float gateX = Engine::GameObject::Find("LvEnd")->transform().position().x;
    // It is leaving the gate that counts, so the character first stands inside for two frames to
    // make the contact, then is set 1.5 units beyond to end it.
    const auto passGate = [&] {
        Player().transform().SetPosition({gateX, 0, 0});
        g.RunFrames(2);
        Player().transform().SetPosition({gateX + 1.5f, 0, 0});
        g.RunFrames(2);
    };
    passGate();
    EXPECT_TRUE(demo.StartHit);
    EXPECT_FALSE(demo.UI_InRunnig->activeSelf());
    EXPECT_TRUE(demo.UI_HitBoss->activeSelf());
    EXPECT_EQ(Player().M_data.NowAtk, 26);
    EXPECT_EQ(Player().M_data.NowDef, 11);
    EXPECT_TRUE(Player().TopBuff->IsPlaying());

    Player().M_data.Hp = 60;  // items 6 + health 2: x1.2, x1, from the base stats again
    passGate();
    // 20 x 1.2 = 24. Had the bonus been put on top of the first grading, the attack would be about
    // 31 and the defence still 11.
    EXPECT_EQ(Player().M_data.NowAtk, 24);
    EXPECT_EQ(Player().M_data.NowDef, 10);

    // The walk lasts about 3 s. The checks stand on either side of its end: 2.8 s falls just short
    // of it, and another 0.3 s goes past.
    g.RunSeconds(2.8);
    EXPECT_EQ(RunDemoV2::status, Status::Tutorial) << "the phase waits for the walk";
    g.RunSeconds(0.3);
    EXPECT_EQ(RunDemoV2::status, Status::HitBoss);
    EXPECT_EQ(Player().SpriteAni->CurrentStateName(), "Atk1Idle");
    const Vector3 battle = Engine::GameObject::Find("BattlePosition")->transform().position();
    EXPECT_NEAR(Player().transform().position().x, battle.x, 1e-3);
    EXPECT_NEAR(Player().transform().position().y, battle.y, 1e-3);
}

// A play that has ended stays ended: crossing the gate again (a defeated enemy's flying parts once
// shoved the hero back across it right after the results came up) neither hides the results nor
// starts another walk into the battle.
TEST(RunnerLevelEnd, TheGateIsDeadOnceTheBattleIsOn) {
    TestGame g(Harness::HeadlessOptions(Status::HitBoss));
    RunDemoV2& demo = *RunDemoV2::runDemo;
    Game::InFinish& results = *demo.UI_Finish;
    Engine::Collider2D* gate = Engine::GameObject::Find("LvEnd")->GetComponent<Engine::Collider2D>();
    Game::HitManager::hitManager->PlayerDead();
    // The results come up some time after the death is reported, so this waits for them, for at
    // most 300 frames.
    for (int i = 0; i < 5 * 60 && !results.WasShown(); ++i)
        g.RunFrames(1);
    ASSERT_TRUE(results.WasShown());
    const std::int32_t atk = Player().M_data.NowAtk;
    Player().OnTriggerExit2D(gate);  // what the physics delivers when the hero leaves the gate's area
    // Longer than the 3 s walk, so a walk started by this exit would have ended and switched the
    // panels by now.
    g.RunSeconds(3.5);
    EXPECT_TRUE(results.gameObject().activeSelf()) << "the results panel must stay up";
    EXPECT_FALSE(demo.UI_HitBoss->activeSelf());
    EXPECT_EQ(Player().M_data.NowAtk, atk) << "no second grading";
    EXPECT_TRUE(results.reStartBtn->IsActiveAndEnabled()) << "the restart must stay reachable";
}

// A runner killed by a hazard by the gate and knocked back across it: the play ends on the results
// (RunnerDeathSettled), not in a battle.
TEST(RunnerLevelEnd, ADeadRunnerCrossingTheGateStartsNoBattle) {
    TestGame g(Harness::HeadlessOptions(Status::Run));
    const float gateX = Engine::GameObject::Find("LvEnd")->transform().position().x;
    // Beginning beyond the gate makes the way back a full crossing: into the area, then out on the
    // near side.
    Float({gateX + 1.5f, 2.4f, 0});
    g.RunFrames(2);
    // Set directly, so the test covers the gate's answer to a dead runner without depending on a
    // hazard hit.
    RunPlayer::PlayerDead = true;
    Player().transform().SetPosition({gateX, 2.4f, 0});
    g.RunFrames(2);
    Player().transform().SetPosition({gateX - 1.5f, 2.4f, 0});
    g.RunFrames(2);
    g.RunSeconds(3.5);
    EXPECT_FALSE(RunDemoV2::runDemo->StartHit);
    EXPECT_NE(RunDemoV2::status, Status::HitBoss);
    EXPECT_FALSE(RunDemoV2::runDemo->UI_HitBoss->activeSelf());
}

TEST(RunnerLevelEnd, TheGateSpansGroundToSkyCeiling) {
    TestGame g(Harness::HeadlessOptions(Status::Run));
    const Engine::GameObject& gate = *Engine::GameObject::Find("LvEnd");
    const auto* area = gate.GetComponent<Engine::BoxCollider2D>();
    ASSERT_TRUE(area && area->isTrigger);
    const Engine::GameObject& sky = *Engine::GameObject::Find("SkyLimit");
    // Position plus or minus half the size is the real edge only for a box centred on an unscaled
    // object; the sums for the gate and the ground rest on the same condition.
    const float skyBottom =
        sky.transform().position().y - sky.GetComponent<Engine::BoxCollider2D>()->size.y / 2;
    const float top = gate.transform().position().y + area->size.y / 2;
    const float bottom = gate.transform().position().y - area->size.y / 2;
    // Reaching the ceiling here and the ground's top below leaves no gap through which a character
    // could pass without touching the gate and so never end the run.
    EXPECT_GE(top, skyBottom);
    const Engine::GameObject& ground = *Engine::GameObject::Find("Ground");
    EXPECT_LE(bottom,
              ground.transform().position().y + ground.GetComponent<Engine::BoxCollider2D>()->size.y / 2);
}
