// The timed run on its own stage: the phases and the time bar, the boss's entry, the lane spawners,
// the scroll and its slow-down after a runner death, the parallax layers and the bobbing objects.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "enemies/SpawnEnemyManager.h"
#include "harness/TestGame.h"
#include "platform/core/StaticReset.h"
#include "platform/core/Time.h"
#include "platform/render/Image.h"
#include "platform/render/SpriteRenderer.h"
#include "results/InFinish.h"
#include "runner/RunPlayer.h"
#include "runner/UPDownMove.h"
#include "stage/BackgroundsManager.h"
#include "stage/BlockManager.h"
#include "stage/RunManager.h"
#include "stage/SkillManager.h"

using Game::RunDemoV2;
using Game::RunManager;
using Game::RunPlayer;
using Game::Status;
using Harness::TestGame;
using RunStatus = Game::RunManager::Status;

namespace {

// The timed stage as `--stage timed` starts it: no phase given, so it starts running.
Game::GameOptions Timed(std::uint64_t seed = 1) {
    // No phase is passed on, so the stage chooses its own start; the seed is fixed so that runs
    // repeat.
    Game::GameOptions o = Harness::HeadlessOptions(std::nullopt, seed);
    o.stage = "timed";
    return o;
}

// Needs the timed stage to be loaded. Fetch it anew after a reload, which brings another manager.
RunManager& Timer() {
    return *RunManager::runManager;
}

// The name must exist in the stage and carry a spawner, since neither lookup is checked.
Game::TrackSpawner& Spawner(const char* name) {
    return *Engine::GameObject::Find(name)->GetComponent<Game::TrackSpawner>();
}

// Counts what is in the list now, not what was ever spawned: a collected pick-up lowers it.
std::size_t Count(const Game::TrackSpawner& s) {
    return s.MoveItemList().size();
}

// Runs frames until exactly one more physics step has happened.
void OneStep(TestGame& g) {
    // A frame of 1/60 s is shorter than a step of 0.02 s, so a frame adds one step at most and the
    // loop cannot run past it.
    const double t = g.world().time().fixedTime;
    while (g.world().time().fixedTime == t)
        g.RunFrames(1);
}

// Runs frames until `done` holds or `limit` seconds of game time have passed; the game time then.
template <class F>
float RunUntil(TestGame& g, F done, float limit) {
    // The limit is a point on the game clock, not a duration, so later calls add it to an earlier
    // time. Running out of time returns normally too; callers must check the condition or the
    // returned time themselves.
    while (!done() && Engine::Time::time() < limit)
        g.RunFrames(1);
    return Engine::Time::time();
}

// Matches a whole log line, so a message with anything added to it does not count.
bool Logged(TestGame& g, const std::string& text) {
    const auto& lines = g.world().logLines();
    return std::any_of(lines.begin(), lines.end(), [&](const auto& l) { return l.text == text; });
}

}  // namespace

TEST(RunManager, PhasesRunLastRunHitBossWithTheBannerAndTheBar) {
    TestGame g(Timed());
    // Two phases are at work here: the stage's in RunDemoV2 and the timed run's in RunManager.
    // They part when the boss enters and meet again when the battle opens.
    EXPECT_EQ(RunDemoV2::status, Status::Run);
    EXPECT_EQ(RunManager::status, RunStatus::Run);
    Engine::Image& bar = *Timer().TimeBar;

    g.RunSeconds(2.5);
    EXPECT_NEAR(RunManager::RunTime, 2.5f, 0.05f);
    // The bar fills over five seconds, so at 2.5 s it is half full.
    EXPECT_FLOAT_EQ(bar.fillAmount(), RunManager::RunTime / 5);
    EXPECT_FALSE(RunManager::TimeUP);

    // The limit of 8 leaves three seconds of slack; a boss that never came would show as an entry
    // time near 8.
    const float entry = RunUntil(
        g, [] { return RunManager::status != RunStatus::Run; }, 8);
    EXPECT_NEAR(entry, 5.0f, 0.1f);
    EXPECT_EQ(RunManager::status, RunStatus::LastRun);
    EXPECT_TRUE(RunManager::TimeUP);
    EXPECT_FLOAT_EQ(bar.fillAmount(), 1);
    EXPECT_TRUE(Logged(g, "進入 LastRun"));
    // The boss is the battle's enemy from its entry, its clock armed one AtkTime ahead.
    Game::Enemy* boss = g.Battle().enemy.Get();
    ASSERT_NE(boss, nullptr);
    // The attack clock holds a moment on the game clock, not a countdown, so it is compared with
    // the entry time plus the boss's AtkTime.
    EXPECT_NEAR(Game::HitManager::EnemyAtk_Time, entry + static_cast<float>(boss->AtkTime), 0.05f);
    EXPECT_FALSE(Timer().HitText->activeSelf());
    EXPECT_EQ(RunDemoV2::status, Status::Run);  // the character still flies while the boss comes

    const float open = RunUntil(
        g, [] { return RunManager::status != RunStatus::LastRun; }, entry + 12);
    // The way in takes ten seconds. The upper bound allows three frames of 1/60 s, and the lower
    // one only rounding.
    EXPECT_GT(open - entry, 10.0f - 1e-3f);
    EXPECT_LT(open - entry, 10.05f);
    EXPECT_EQ(RunManager::status, RunStatus::HitBoss);
    EXPECT_TRUE(Timer().HitText->activeSelf());
    EXPECT_TRUE(Logged(g, "進入 HitBoss"));
    // The stage phase follows, so every battle source and the enemy act; the battle HUD comes up.
    EXPECT_EQ(RunDemoV2::status, Status::HitBoss);
    EXPECT_TRUE(RunDemoV2::runDemo->UI_HitBoss->activeSelf());
    EXPECT_FALSE(RunDemoV2::runDemo->UI_InRunnig->activeSelf());
    // The boss has arrived by the time the battle opens, so the fight does not start with it still
    // moving in.
    EXPECT_NEAR(boss->transform().position().x, Timer().BossTartgetPos.x, 1e-3f);
    EXPECT_NEAR(boss->transform().position().y, Timer().BossTartgetPos.y, 1e-3f);
    // Fifteen seconds without input cost the character nothing.
    EXPECT_FALSE(RunPlayer::PlayerDead);
    EXPECT_EQ(RunPlayer::runPlayer->M_data.Hp, RunPlayer::runPlayer->M_data.MaxHp);

    g.RunSeconds(2);
    // In the battle the same clock runs down from 5, and after two seconds 3 are left.
    EXPECT_NEAR(RunManager::RunTime, 3.0f, 0.05f);
    EXPECT_FLOAT_EQ(bar.fillAmount(), RunManager::RunTime / 5);
    EXPECT_FALSE(Logged(g, "TimeUp!"));
    // This makes 5.5 s of battle, past the end of the clock: the bar rests at exactly 0 and the
    // message has been logged.
    g.RunSeconds(3.5);
    EXPECT_FLOAT_EQ(bar.fillAmount(), 0);
    EXPECT_TRUE(Logged(g, "TimeUp!"));
}

TEST(RunManager, SpawnsInItsFirstStepThenOnceTheSpacingHasPassed) {
    TestGame g(Timed());
    // The stage's spawners ran one step so far: each has spawned once.
    EXPECT_EQ(Timer().MoveItemList().size(), 1u);
    // The manager's own items and the two lane spawners are separate lists, each with its own
    // first spawn.
    EXPECT_EQ(Count(Spawner("BlockManager")), 1u);
    EXPECT_EQ(Count(Spawner("SkillManager")), 1u);

    Engine::GameObject* go = g.world().CreateObject("Lane spawner");
    auto* lanes = go->AddComponent<Game::BlockManager>();
    // Borrows the stage's block template. The cast relies on the object of that name really
    // holding a BlockManager.
    lanes->BlockItem = static_cast<Game::BlockManager&>(Spawner("BlockManager")).BlockItem;
    // With a single lane there is no choice of position, so the height checked at the end is
    // certain.
    lanes->InsPosition = {{30, 0, 0}};
    lanes->InsSpaceTime = 2;
    g.RunFrames(1);  // it starts
    // Starting alone spawns nothing; the first object comes with the first physics step.
    EXPECT_EQ(Count(*lanes), 0u);
    OneStep(g);
    ASSERT_EQ(Count(*lanes), 1u);
    const float first = Engine::Time::time();
    const float second = RunUntil(
        g, [&] { return Count(*lanes) == 2; }, first + 3);
    // The spacing must have passed in full, so the gap is longer than 2 s, never exactly 2.
    EXPECT_GT(second - first, 2.0f);
    // Steps are longer than frames, so some frames hold no step, and the spawn can fall one frame
    // later than the spacing alone would suggest. Two frames cover that.
    EXPECT_LE(second - first, 2.0f + 2.0f / 60 + 1e-4f);  // the first stepping frame past the spacing
    EXPECT_FLOAT_EQ(lanes->MoveItemList()[1]->transform().position().y, 0);
}

TEST(RunManager, ARunnerDeathStopsTheLaneSpawnersAndSlowsTheScrollToAStop) {
    TestGame g(Timed());
    g.RunSeconds(1.0);
    // Taken just before the death, as the mark that the lane spawners may not pass.
    const std::size_t blocks = Count(Spawner("BlockManager")), skills = Count(Spawner("SkillManager")),
                      items = Timer().MoveItemList().size();
    const float runTime = RunManager::RunTime;
    RunPlayer::PlayerDead = true;
    OneStep(g);
    // The scroll loses 2 units of speed per second, so one step of 0.02 s takes it from 3 to 2.96.
    EXPECT_FLOAT_EQ(Timer().NowSpeed, 3.0f - 2 * 0.02f);
    g.RunSeconds(0.5);
    // About 0.54 s after the death the speed is near 3 - 1.08 = 1.92; the tolerance covers a step
    // or two either way.
    EXPECT_NEAR(Timer().NowSpeed, 3.0f - 2 * 0.54f, 0.05f);
    g.RunSeconds(3.0);
    // Stopping takes 1.5 s and 3.5 s have gone by, so this also shows that the speed rests at 0
    // and does not turn negative.
    EXPECT_FLOAT_EQ(Timer().NowSpeed, 0);
    EXPECT_EQ(Count(Spawner("BlockManager")), blocks);
    EXPECT_EQ(Count(Spawner("SkillManager")), skills);
    EXPECT_GT(Timer().MoveItemList().size(), items);  // the run's own items keep coming
    EXPECT_FLOAT_EQ(RunManager::RunTime, runTime);    // the bar holds, and no boss comes
    EXPECT_EQ(RunManager::status, RunStatus::Run);
}

TEST(RunManager, NothingSpawnsOnceTimeIsUpUntilEnemyDead) {
    TestGame g(Timed());
    // Half a second past the five-second mark, so the last spawns before the end are already
    // counted.
    g.RunSeconds(5.5);
    ASSERT_TRUE(RunManager::TimeUP);
    const std::size_t blocks = Count(Spawner("BlockManager")), skills = Count(Spawner("SkillManager")),
                      items = Timer().MoveItemList().size();
    // Ends about half a second into the battle, so both the boss's way in and the open fight are
    // covered.
    g.RunSeconds(10);  // into the battle; nothing spawned yet is 20 s old
    // Nothing new comes; a pick-up the character collected on the way is gone.
    EXPECT_LE(Count(Spawner("BlockManager")), blocks);
    EXPECT_LE(Count(Spawner("SkillManager")), skills);
    EXPECT_LE(Timer().MoveItemList().size(), items);

    // Counted again because pick-ups may have been collected in those ten seconds; the increases
    // below are measured from here.
    const std::size_t blocksNow = Count(Spawner("BlockManager")), skillsNow = Count(Spawner("SkillManager")),
                      itemsNow = Timer().MoveItemList().size();
    // Called directly in place of a defeat. It puts the phase, the flag and the clock back
    // together, and the spawners depend on that.
    Timer().EnemyDead();
    EXPECT_EQ(RunManager::status, RunStatus::Run);
    EXPECT_FALSE(RunManager::TimeUP);
    EXPECT_FLOAT_EQ(RunManager::RunTime, 0);
    OneStep(g);
    // Each list grows in the very next step: after the reset the spawners do not wait out their
    // spacing first.
    EXPECT_EQ(Count(Spawner("BlockManager")), blocksNow + 1);
    EXPECT_EQ(Count(Spawner("SkillManager")), skillsNow + 1);
    EXPECT_EQ(Timer().MoveItemList().size(), itemsNow + 1);
    EXPECT_GT(RunManager::RunTime, 0);  // the bar fills again
}

TEST(RunManager, SkillsMoveAtThreeTenthsOfABlockAndTheLayersByTheirShare) {
    TestGame g(Timed());
    // These references are kept for the rest of the test, which is short enough for both objects
    // to stay in the lists.
    Engine::Transform& block = Spawner("BlockManager").MoveItemList().at(0)->transform();
    Engine::Transform& skill = Spawner("SkillManager").MoveItemList().at(0)->transform();
    EXPECT_TRUE(skill.gameObject().activeSelf());  // switched on, though its template is off
    // The argument includes inactive children, so a bobbing part that was merely switched off
    // would be found too.
    EXPECT_FALSE(block.gameObject().GetComponentInChildren<Game::UPDownMove>(true));
    const auto& layers = Engine::GameObject::Find("Backgrounds")->GetComponent<Game::BackgroundsManager>();
    ASSERT_GE(layers->backgroundClasses.size(), 3u);
    // The first object of a layer stands for the whole layer.
    auto layerX = [&] {
        std::vector<float> xs;
        for (const auto& layer : layers->backgroundClasses)
            xs.push_back(layer.obj.at(0)->transform().position().x);
        return xs;
    };

    const float b0 = block.position().x, s0 = skill.position().x;
    const std::vector<float> l0 = layerX();
    const double steps0 = g.world().time().fixedTime;
    g.RunFrames(60);
    // Sixty frames do not hold a fixed number of steps, so the count is worked out from the clock.
    // With 50 steps a block moves 3 * 0.02 * 50 = 3 units and a skill 0.9.
    const float steps = static_cast<float>((g.world().time().fixedTime - steps0) / 0.02);
    EXPECT_NEAR(b0 - block.position().x, 3.0f * 0.02f * steps, 1e-3f);
    // The ratio drops the number of steps altogether, which allows a tighter tolerance than the
    // distance.
    EXPECT_NEAR((s0 - skill.position().x) / (b0 - block.position().x), 0.3f, 1e-4f);
    const std::vector<float> l1 = layerX();
    for (std::size_t i = 0; i < l0.size(); ++i)  // frames of 1/60 s: 60 of them make a second
        EXPECT_NEAR(l0[i] - l1[i], layers->backgroundClasses[i].MoveSpeed * layers->Allspeed * 3.0f, 1e-3f)
            << i;

    // Blocks and layers take their speed from this one value, so setting it to zero must halt them
    // all.
    Timer().NowSpeed = 0;
    const float b1 = block.position().x;
    g.RunFrames(30);
    EXPECT_FLOAT_EQ(block.position().x, b1);
    const std::vector<float> l2 = layerX();
    for (std::size_t i = 0; i < l0.size(); ++i)
        EXPECT_FLOAT_EQ(l2[i], l1[i]) << i;
}

TEST(UPDownMove, StartsDownwardsWhereverItIsAndTurnsAtTheBounds) {
    TestGame g(Harness::HeadlessOptions(Status::Run));
    struct Case {
        const char* what;
        float y0;
        float y1, y2;  // after one and two steps
        // The direction after the first step, which shows where the turn happens.
        bool up1;
    };
    // Each step is 0.02 at speed 1. Every case moves down first, and the turn is decided after the
    // move: from -1 it goes to -1.02, finds itself below DownPos, turns, and is back at -1.0 after
    // the second step. From 5 it just keeps coming down, although it is above UpPos.
    const Case cases[] = {
        {"above UpPos", 5, 4.98f, 4.96f, false},
        {"below DownPos", -1, -1.02f, -1.0f, true},
        {"between", 1, 0.98f, 0.96f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Engine::GameObject* go = g.world().CreateObject(c.what);
        go->transform().SetPosition({0, c.y0, 0});
        auto* bob = go->AddComponent<Game::UPDownMove>();
        bob->Speed = 1;
        bob->UpPos = 2;
        bob->DownPos = 0;
        g.RunFrames(1);  // it starts
        // Put back to the start height, in case the starting frame moved it.
        go->transform().SetPosition({0, c.y0, 0});
        OneStep(g);
        EXPECT_NEAR(go->transform().position().y, c.y1, 1e-4f);
        EXPECT_EQ(bob->MovingUp(), c.up1);
        OneStep(g);
        EXPECT_NEAR(go->transform().position().y, c.y2, 1e-4f);
        // Over many steps it stays within a step of its bounds, both ways.
        float lo = 10, hi = -10;
        // 400 steps cover 8 units, two full trips up and down between 0 and 2. The case from 5 is
        // left out because its way down would count as a height above UpPos.
        for (int i = 0; i < 400 && c.y0 < 2; ++i) {
            OneStep(g);
            lo = std::min(lo, go->transform().position().y);
            hi = std::max(hi, go->transform().position().y);
        }
        if (c.y0 < 2) {
            // Because the turn follows the move, the object may pass a bound by one step, to
            // -0.02. The case that starts below is allowed its own second position, -1.0.
            EXPECT_GE(lo, std::min(c.y2, -0.02f) - 1e-4f);
            EXPECT_NEAR(hi, 2.0f, 0.021f);
        }
        g.world().DestroyImmediate(go);
    }
}

TEST(TimedStage, TheBattleTakesEverySourceAndEndsOnTheResultsPanel) {
    TestGame g(Timed());
    // Five seconds of run and ten of the boss's way in make 15; the limit leaves two more.
    RunUntil(
        g, [] { return RunDemoV2::status == Status::HitBoss; }, 17);
    ASSERT_EQ(RunDemoV2::status, Status::HitBoss);
    g.RunFrames(2);
    // Turns an arrow of the row into a swipe of 120 units, with up as positive y. Whatever is not
    // up, left or down is taken as right.
    auto swipeFor = [](const std::string& s) -> Engine::Vector2 {
        if (s == "⇧") return {0, 120};
        if (s == "⇦") return {-120, 0};
        if (s == "⇩") return {0, -120};
        return {120, 0};
    };
    // The same mapping for the on-screen buttons, with the same fallback to the right.
    auto buttonFor = [](const std::string& s) -> std::string {
        if (s == "⇧") return "up";
        if (s == "⇦") return "left";
        if (s == "⇩") return "down";
        return "right";
    };
    const Engine::Vector2 from{900, 700};
    g.EnterFront();
    EXPECT_EQ(Game::HitManager::Combo, 1) << "keys";
    // The front arrow is read anew for every source, because each correct answer moves the row on.
    // The combo rises by one each time, so a source that was ignored or counted twice shows at
    // once.
    g.Swipe(from, from + swipeFor(g.Slot(1).ArrowDriect));
    EXPECT_EQ(Game::HitManager::Combo, 2) << "mouse swipe";
    g.TouchSwipe(from, from + swipeFor(g.Slot(1).ArrowDriect));
    EXPECT_EQ(Game::HitManager::Combo, 3) << "touch swipe";
    EXPECT_TRUE(g.Click(buttonFor(g.Slot(1).ArrowDriect)));
    EXPECT_EQ(Game::HitManager::Combo, 4) << "buttons";

    // The boss's defeat brings the spawner's waiting enemy in; the reserve never shows.
    Game::Enemy* boss = g.Battle().enemy.Get();
    // Far more damage than the boss has health, so a single hit defeats it.
    boss->GetHit(1e6f);
    g.RunSeconds(1);
    Game::Enemy* next = g.Battle().enemy.Get();
    ASSERT_NE(next, nullptr);
    // The old pointer is only compared here, never followed, since the defeated boss may be gone.
    EXPECT_NE(next, boss);
    EXPECT_TRUE(next->gameObject().activeInHierarchy());
    // The next enemy takes over the boss's place, so the battle goes on at the same spot.
    EXPECT_NEAR(next->transform().position().x, Timer().BossTartgetPos.x, 1e-3f);
    EXPECT_EQ(Game::CommandRow::EnemyDefeats, 1);

    RunPlayer::runPlayer->M_data.Hp = 1;
    // With one point of health this hit ends the battle, and the results must appear on this stage
    // as well.
    g.Battle().PlayerGetEnemyStraightAtk(true);
    g.RunSeconds(2);
    EXPECT_TRUE(RunDemoV2::runDemo->UI_Finish->WasShown());
    EXPECT_TRUE(RunDemoV2::runDemo->UI_Finish->gameObject().activeSelf());
}

// The timed stage's battle HUD is the level's: hero HP panel, edge-vignette mistake flash, the
// trick legend, with the buttons and the flash wired to the HitManager on the RunManager object.
TEST(TimedStage, TheBattleHudIsTheLevelsWiredToTheRunManager) {
    TestGame g(Timed());
    RunUntil(
        g, [] { return RunDemoV2::status == Status::HitBoss; }, 17);
    ASSERT_EQ(RunDemoV2::status, Status::HitBoss);
    // Gives the battle panel a moment to come up before its parts are looked for by name.
    g.RunFrames(2);
    for (const char* name : {"HeroHp", "TrickLegend", "MistakeVignette", "BossHp", "EnemyAtkBar"})
        EXPECT_NE(Engine::GameObject::Find(name), nullptr) << name;
    auto* vignette = Engine::GameObject::Find("MistakeVignette")->GetComponent<Engine::Image>();
    ASSERT_NE(vignette, nullptr);
    g.EnterWrong();
    g.RunFrames(3);
    // The flash is still strong after three frames and has to be fully gone 0.6 s later, not just
    // faint.
    EXPECT_GT(vignette->color().a, 0.3f);
    g.RunSeconds(0.6);
    EXPECT_FLOAT_EQ(vignette->color().a, 0.0f);
    const std::string front = g.Slot(1).ArrowDriect;
    const char* button = front == "⇧" ? "up" : front == "⇦" ? "left" : front == "⇩" ? "down" : "right";
    EXPECT_TRUE(g.Click(button));
    // The mistake left the combo at 0, so 1 means that the button reached the same HitManager that
    // judges the keys.
    EXPECT_EQ(Game::HitManager::Combo, 1);
}

// The boss's break gauge and its aim marker show with the battle, not on the way in; the marker goes
// once the character has died, although the run under way still lands.
TEST(TimedStage, TheBossBreakGaugeAndAimShowWithTheBattleNotOnTheWayIn) {
    TestGame g(Timed());
    RunUntil(
        g, [] { return RunManager::status == RunStatus::LastRun; }, 17);
    ASSERT_EQ(RunManager::status, RunStatus::LastRun);
    g.RunFrames(2);
    Game::Enemy* boss = g.Battle().enemy.Get();
    // All three are followed below, so a missing one has to stop the test here.
    ASSERT_TRUE(boss && boss->breakBar && boss->aim);
    // The same marker is watched through the way in, the battle and the death, so a change comes
    // from its state and not from another object.
    const Engine::SpriteRenderer& marker = *boss->aim->spriteRenderer;
    EXPECT_FALSE(boss->breakBar->gameObject().activeInHierarchy());
    EXPECT_FALSE(marker.Enabled()) << "the aim shows while the boss flies in";
    // The limit is on the game clock again: the boss enters near 5 s and the battle opens near 15
    // s.
    RunUntil(
        g, [] { return RunDemoV2::status == Status::HitBoss; }, 30);
    g.RunFrames(1);
    EXPECT_TRUE(boss->breakBar->gameObject().activeInHierarchy());
    EXPECT_TRUE(boss->aim->isPlaying());
    EXPECT_TRUE(marker.Enabled());
    RunPlayer::runPlayer->SetPlayerIsDead();
    g.RunFrames(1);
    // The aim keeps playing after the death and only its sprite is switched off, so the run under
    // way is not cut short.
    EXPECT_TRUE(boss->aim->isPlaying());
    EXPECT_FALSE(marker.Enabled()) << "the aim shows after the battle has ended";
}

TEST(TimedStage, ANewPlayStartsTheTimedRunAfresh) {
    TestGame g(Timed());
    RunUntil(
        g, [] { return RunManager::status == RunStatus::HitBoss; }, 17);
    // Makes sure there is something to reset: without a finished run the checks below would pass
    // by themselves.
    ASSERT_TRUE(RunManager::TimeUP);
    // The restart: the stage goes, the play's state is put back, the stage comes again.
    g.world().UnloadSceneAsync(1);
    // The unload needs a frame. The reset comes after it, when the old stage is gone, and before
    // the new stage is loaded.
    g.RunFrames(1);
    Engine::StaticReset::Run(Engine::ResetScope::Play);
    // The phase is chosen before loading, so that the new stage comes up in it.
    RunDemoV2::status = Status::Run;
    EXPECT_EQ(RunManager::status, RunStatus::Run);
    EXPECT_FALSE(RunManager::TimeUP);
    EXPECT_FLOAT_EQ(RunManager::RunTime, 0);
    g.world().LoadSceneAsync(1, Engine::LoadSceneMode::Additive);
    // Enough frames for the load, the start and a first physics step, but far too few for a second
    // spawn.
    g.RunFrames(6);
    EXPECT_EQ(Timer().MoveItemList().size(), 1u);  // spawning again
    const float start = Engine::Time::time();
    const float entry = RunUntil(
        g, [] { return RunManager::status == RunStatus::LastRun; }, start + 7);
    // The start is taken a few frames after the load, so the measured time falls slightly short of
    // five seconds; the tolerance covers that.
    EXPECT_NEAR(entry - start, 5.0f, 0.1f);  // and the boss comes again on the timer
}

TEST(TimedStage, ChosenByFlagOrSettingsAndReported) {
    // Builds an argument list as main would get it, with the program name first. The pointers lead
    // into the strings of args, so args must not change once they are taken; it lives until the
    // parse returns.
    auto parse = [](std::vector<std::string> args, Game::GameOptions& out) {
        args.insert(args.begin(), "arrow-runner");
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        return Game::ParseOptions(static_cast<int>(argv.size()), argv.data(), out);
    };
    Game::GameOptions byFlag, bySettings, bad, none;
    // A false result is a successful parse, while a refused argument gives the code 2.
    EXPECT_FALSE(parse({"--stage", "timed"}, byFlag));
    EXPECT_EQ(byFlag.stage, "timed");
    const auto file = std::filesystem::temp_directory_path() / "arrow-timed-settings.ini";
    // The stream is a temporary and closes at the end of the statement, so the text is on disk
    // before the parser opens the file.
    std::ofstream(file) << "stage = timed\n";
    EXPECT_FALSE(parse({"--settings", file.string()}, bySettings));
    std::filesystem::remove(file);
    EXPECT_EQ(bySettings.stage, "timed");
    EXPECT_FALSE(parse({}, none));
    // With no arguments the ordinary level is chosen, so the timed stage has to be asked for.
    EXPECT_EQ(none.stage, "level");
    // Keeps what the refused argument prints out of the test log. The capital T is the mistake
    // here: stage names are matched by case.
    testing::internal::CaptureStderr();
    EXPECT_EQ(parse({"--stage", "Timed"}, bad), 2);
    testing::internal::GetCapturedStderr();

    {
        TestGame g(Timed());
        g.RunSeconds(1);
        const auto r = g.host().Report();
        const auto& run = r.at("runManager");
        std::vector<std::string> keys;
        for (const auto& [k, v] : run.items())
            keys.push_back(k);
        // Compared as an ordered list, so a renamed, added or moved key fails as well as a missing
        // one.
        EXPECT_EQ(keys, (std::vector<std::string>{"status", "RunTime", "TimeUP", "NowSpeed", "MoveItems"}));
        EXPECT_EQ(run.at("status"), "Run");
        EXPECT_NEAR(run.at("RunTime").get<double>(), RunManager::RunTime, 1e-6);
        EXPECT_EQ(run.at("TimeUP"), false);
        // Exact, because nothing has slowed the scroll from its starting speed of 3.
        EXPECT_EQ(run.at("NowSpeed"), 3.0);
        EXPECT_EQ(run.at("MoveItems"), Timer().MoveItemList().size());
        // The two entries come in a fixed order, and their number must be known before they are
        // indexed.
        ASSERT_EQ(r.at("spawners").size(), 2u);
        EXPECT_EQ(r.at("spawners")[0].at("type"), "BlockManager");
        EXPECT_EQ(r.at("spawners")[0].at("MoveItems"), Count(Spawner("BlockManager")));
        EXPECT_EQ(r.at("spawners")[1].at("type"), "SkillManager");
    }
    TestGame level(Harness::HeadlessOptions(Status::Run));
    const auto r = level.host().Report();
    // On the level the keys are still in the report, one null and one empty; at() would throw if
    // they were left out.
    EXPECT_TRUE(r.at("runManager").is_null());
    EXPECT_TRUE(r.at("spawners").empty());
}
