// The enemy's attack clock, its missiles and counter shots, the damage rule and the character's death.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "frame/SlowMotionHelper.h"
#include "harness/TestGame.h"
#include "platform/audio/AudioDevice.h"
#include "platform/core/Time.h"
#include "platform/tween/TweenManager.h"
#include "results/InFinish.h"
#include "runner/RunPlayer.h"
#include "stage/RunDemoV2.h"

using Game::ArrowState;
using Game::HitManager;
using Game::RunPlayer;
using Harness::TestGame;

namespace {

// Each play recorded since the last ClearPlays counts, so tests clear the list just before the hit
// they want to hear.
int PlaysOf(TestGame& g, const std::string& clip) {
    int n = 0;
    for (const auto& p : g.host().audio().Plays())
        n += p.clip == clip;
    return n;
}

// This is a reference into the live character, so writing to it changes the running game; a
// TestGame must exist first, since it goes through the static runPlayer.
Game::PlayerData& Stats() {
    return RunPlayer::runPlayer->M_data;
}

}  // namespace

// Worked through: 10 - 4 costs 6 and leaves 94, 5 - 4 costs 1 and leaves 99, and 3 - 10 would be
// -7 but is raised to 1, so a hit can't heal.
TEST(EnemyAttack, DamageIsAttackLessDefenceAndAtLeastOne) {
    struct Case {
        int atk, def, damage;
    };
    for (const Case c : {Case{10, 4, 6}, Case{5, 4, 1}, Case{3, 10, 1}}) {
        TestGame g;
        g.RunFrames(1);
        ASSERT_TRUE(g.Battle().enemy);
        g.Battle().enemy->ATK = c.atk;
        Stats().NowDef = c.def;
        Stats().Hp = 100;
        // The first battle frame has already fired the attack clock, so older sounds are dropped
        // before the one hit under test.
        g.host().audio().ClearPlays();
        g.Battle().PlayerGetEnemyStraightAtk(true);
        g.RunFrames(1);
        EXPECT_EQ(Stats().Hp, 100 - c.damage) << c.atk << "/" << c.def;
        EXPECT_EQ(RunPlayer::runPlayer->SpriteAni->CurrentStateName(), "GetHit");
        EXPECT_EQ(PlaysOf(g, "PlayerHit1"), 1);
    }
}

// Only Def is set here, while the enemy's direct attack is judged against NowDef. 10 - 4 takes 6
// from 50 and leaves 44; 2 - 4 is raised to 1 and leaves 43. No frame runs in between, so the loss
// is applied within the call.
TEST(EnemyAttack, HpReduceUsesBaseDefenceAndCostsAtLeastOne) {
    TestGame g;
    Stats().Hp = 50;
    Stats().Def = 4;
    HitManager::PlayerHpReduce(10);
    EXPECT_EQ(Stats().Hp, 44);
    HitManager::PlayerHpReduce(2);
    EXPECT_EQ(Stats().Hp, 43);
}

TEST(EnemyAttack, DeathHappensOnceAndResultsReadTheCountersAfterTheSlowMotion) {
    TestGame g;
    g.RunFrames(1);
    Game::Enemy& e = *g.Battle().enemy;
    Stats().Hp = 3;
    // Damage is then exactly 3, the hit points left, so the first hit kills without needing a
    // clamp at zero.
    e.ATK = Stats().NowDef + 3;
    g.host().audio().ClearPlays();
    g.Battle().PlayerGetEnemyStraightAtk(true);
    g.Battle().PlayerGetEnemyStraightAtk(true);  // same frame: already dead
    EXPECT_EQ(Stats().Hp, 0);
    EXPECT_TRUE(RunPlayer::runPlayer->IsDead());
    // The killing hit plays no ordinary hit sound, and neither does the second hit on the dead
    // character.
    EXPECT_EQ(PlaysOf(g, "PlayerHit1"), 0);
    g.RunFrames(2);
    EXPECT_FLOAT_EQ(Engine::Time::timeScale(), 0.15f);
    EXPECT_EQ(RunPlayer::runPlayer->SpriteAni->CurrentStateName(), "Dead");
    Game::InFinish& finish = *Game::RunDemoV2::runDemo->UI_Finish;
    // The results panel must stay hidden while time is slowed; both the object and the report are
    // checked, as each could change by itself.
    EXPECT_FALSE(finish.gameObject().activeSelf());
    EXPECT_FALSE(g.host().Report()["results"]["shown"].get<bool>());
    // Counters that change during the slow motion are the ones handed over.
    HitManager::EnemyDefeats = 2;
    // These are written after the death but before the panel opens. If the counters were copied at
    // the moment of death, the panel would show the older values and the checks below would fail.
    HitManager::MostHightCombo = 17;
    HitManager::TotlaScore = 345;
    // RunSeconds counts real time, not slowed game time, so 0.6 s is enough to outlast the slow
    // motion.
    g.RunSeconds(0.6);
    EXPECT_FLOAT_EQ(Engine::Time::timeScale(), 1.0f);
    ASSERT_TRUE(finish.gameObject().activeSelf());
    // Shown() already holds the final figures when the panel opens; the label texts are checked
    // only after the count-up has run.
    EXPECT_EQ(finish.Shown().EnemyDefeats, 2);
    EXPECT_EQ(finish.Shown().highestCombo, 17);
    EXPECT_EQ(finish.Shown().totalScore, 345);
    g.RunSeconds(3);  // the count-up
    EXPECT_EQ(finish.numberOfDefeats->text(), "擊敗數量 : 2");
    EXPECT_EQ(finish.highestCombo->text(), "最高Combo : 17");
    EXPECT_EQ(finish.totalScore->text(), "總分數 : 345");
    const auto results = g.host().Report()["results"];
    EXPECT_TRUE(results["shown"].get<bool>());
    EXPECT_EQ(results["EnemyDefeats"].get<int>(), 2);
    EXPECT_EQ(results["highestCombo"].get<int>(), 17);
    EXPECT_EQ(results["totalScore"].get<int>(), 345);
    // Later hits change nothing.
    g.Battle().PlayerGetEnemyStraightAtk(false);
    // Hit points stay at 0 instead of going negative, here with the other value of the flag too.
    EXPECT_EQ(Stats().Hp, 0);
}

TEST(EnemyAttack, WrongEntryOnAPlainFrontIsACounterShot) {
    TestGame g;
    g.RunFrames(1);
    // The state is forced to plain because the enemy's attack in the first frame may have put a
    // trick on the front.
    g.Slot(1).arrowState = ArrowState::None;
    const int hp = Stats().Hp = 100;
    g.host().audio().ClearPlays();
    g.EnterWrong();
    g.RunFrames(1);
    EXPECT_EQ(Stats().Hp, hp);  // the enemy's shot is still on its 0.2 s flight
    // 0.25 s carries the shot past its 0.2 s flight. The exact loss depends on the enemy's own
    // attack, so only a drop is checked.
    g.RunSeconds(0.25);
    EXPECT_LT(Stats().Hp, hp);
    // The sound tells the two kinds of hit apart: a counter shot plays PlayerHit1, a missile
    // PlayerHit2.
    EXPECT_EQ(PlaysOf(g, "PlayerHit1"), 1);
    EXPECT_EQ(PlaysOf(g, "PlayerHit2"), 0);
}

TEST(EnemyAttack, MissilesLandAfterHalfASecondAndOnlyTheFirstShakes) {
    TestGame g;
    g.RunFrames(1);
    HitManager& hm = g.Battle();
    Stats().Hp = 100;
    // Each landing then costs exactly 2, so the hit points show how many missiles have arrived: 98
    // for one, 96 for two.
    hm.enemy->ATK = Stats().NowDef + 2;
    g.host().audio().ClearPlays();
    g.Slot(1).arrowState = ArrowState::Reverse;
    EXPECT_TRUE(hm.MissibleAniSetVer2(false));
    EXPECT_TRUE(hm.MissibleAniSetVer2(true));  // a match on a trick: answered, but nothing is fired
    g.RunSeconds(0.1);
    hm.MissibleAniSetVer2(false);
    // The missiles leave at 0 s and 0.1 s and fly for 0.5 s. At 0.55 s only the first is down; at
    // 0.65 s both are.
    g.RunSeconds(0.45);
    EXPECT_EQ(Stats().Hp, 98);  // the first has landed, the second is still flying
    g.RunSeconds(0.1);
    EXPECT_EQ(Stats().Hp, 96);
    EXPECT_EQ(PlaysOf(g, "PlayerHit2"), 2);
    // 0.3 s after the first landing its shake is over; a second shake would still run.
    g.RunSeconds(0.2);
    // KillTweensOf returns how many tweens it stopped, so 0 means that nothing is still moving the
    // character. The second missile landed at about 0.6 s, and a shake begun then would not have
    // ended yet.
    EXPECT_EQ(Engine::TweenManager::Current().KillTweensOf(RunPlayer::runPlayer->transform()), 0);
}

TEST(EnemyAttack, ClockFiresInTheFirstBattleFrameThenEveryAtkTime) {
    TestGame g;
    g.RunFrames(1);
    ASSERT_TRUE(g.Battle().enemy);
    const int atk = g.Battle().enemy->AtkTime;
    // Fired already: re-armed one AtkTime after a moment within the first frames of the battle.
    const float first = HitManager::EnemyAtk_Time;
    EXPECT_GT(first, static_cast<float>(atk));
    EXPECT_LT(first - static_cast<float>(atk), Engine::Time::time());
    EXPECT_GT(first - static_cast<float>(atk), Engine::Time::time() - 0.1f);
    while (Engine::Time::time() <= first)
        g.RunFrames(1);
    // One more frame lets the clock notice that its due time has passed. The shot comes a little
    // late for that reason, hence the tolerance on the next due time.
    g.RunFrames(1);
    EXPECT_NEAR(HitManager::EnemyAtk_Time, first + static_cast<float>(atk), 0.05f);
}

// No frame runs between arming and checking, so the due time must be exactly the current time plus
// AtkTime.
TEST(EnemyAttack, ArmingTheClockPutsTheNextAttackOneAtkTimeAhead) {
    TestGame g;
    g.RunFrames(1);
    g.Battle().SetEnemyAtkFirstTime();
    EXPECT_FLOAT_EQ(HitManager::EnemyAtk_Time,
                    Engine::Time::time() + static_cast<float>(g.Battle().enemy->AtkTime));
}

TEST(EnemyAttack, ClockRunsOnGameTimeDuringSlowMotion) {
    TestGame g;
    g.RunFrames(1);
    // The attack is due 0.1 s of game time ahead, which takes about 0.67 s of real time at a scale
    // of 0.15. After half a second it must still be pending, and after a full second it must have
    // fired and moved on.
    HitManager::EnemyAtk_Time = Engine::Time::time() + 0.1f;
    const float due = HitManager::EnemyAtk_Time;
    Game::SlowMotionHelper::StartSlowMotion(3000, 0.15f).Forget();
    // A frame passes before the start time is read, so the measured stretch runs wholly at the
    // slowed rate.
    g.RunFrames(1);
    const float start = Engine::Time::time();
    g.RunSeconds(0.5);  // 0.075 s of game time
    EXPECT_NEAR(Engine::Time::time() - start, 0.075f, 0.01f);
    EXPECT_FLOAT_EQ(HitManager::EnemyAtk_Time, due);
    g.RunSeconds(0.5);
    EXPECT_GT(HitManager::EnemyAtk_Time, due);
}

TEST(EnemyAttack, NoClockOutsideTheBattle) {
    TestGame g(Harness::HeadlessOptions(Game::Status::Run));
    g.RunSeconds(1);
    // The clock keeps its initial 0 for the whole second: outside the battle it is neither armed
    // nor fired.
    EXPECT_FLOAT_EQ(HitManager::EnemyAtk_Time, 0);
}
