// The character's attacks: the trigger by combo, the bullets and their timing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "enemies/SpawnEnemyManager.h"
#include "harness/TestGame.h"
#include "platform/audio/AudioDevice.h"
#include "runner/RunPlayer.h"

using Game::HitManager;
using Harness::TestGame;

TEST(PlayerAttack, TriggerByComboAroundTwentyFive) {
    struct Case {
        int comboAfter;
        const char* state;
    };
    for (const Case c : {Case{24, "Atk1"}, Case{25, "Atk1Idle"}, Case{26, "Atk2"}}) {
        TestGame g;
        g.Battle().HitCount = 1;  // every match attacks, as in a shield break
        g.Battle().HitCount = 1;  // every match attacks, as in a shield break
        g.RunFrames(1);
        HitManager::Combo = c.comboAfter - 1;
        g.EnterFront();
        g.RunFrames(1);
        EXPECT_EQ(HitManager::Combo, c.comboAfter);
        EXPECT_EQ(Game::RunPlayer::runPlayer->SpriteAni->CurrentStateName(), c.state) << c.comboAfter;
    }
}

TEST(PlayerAttack, AttackClipShootsOneBulletThatHitsOnArrival) {
    TestGame g;
    g.Battle().HitCount = 1;  // every match attacks, as in a shield break
    g.RunFrames(1);
    Game::Enemy& e = *g.Battle().enemy;
    const float hp = e.Hp;
    g.EnterFront();  // combo 1: "Atk", whose clip calls Atk1 at its shot frame
    g.RunSeconds(0.6);
    int shots = 0;
    for (const auto& p : g.host().audio().Plays())
        shots += p.clip == "bull1";
    EXPECT_EQ(shots, 1);
    EXPECT_FLOAT_EQ(e.Hp, hp - 10);
}

TEST(PlayerAttack, StrongAttackFiresThreeBulletsATenthApart) {
    TestGame g;
    g.Battle().HitCount = 1;  // every match attacks, as in a shield break
    g.RunFrames(1);
    Game::Enemy& e = *g.Battle().enemy;
    const float hp = e.Hp;
    g.host().audio().ClearPlays();
    HitManager::Combo = 25;
    g.EnterFront();  // combo 26: "Atk2", whose clip calls Atk2 at its first shot frame
    g.RunSeconds(0.6);
    std::vector<std::int64_t> frames;
    for (const auto& p : g.host().audio().Plays())
        if (p.clip == "bull2") frames.push_back(p.frame);
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[1] - frames[0], 6);  // 0.1 s at 60 frames a second
    EXPECT_EQ(frames[2] - frames[1], 6);
    EXPECT_NEAR(e.Hp, hp - 3 * 4.166f, 1e-3);
    EXPECT_FALSE(Engine::GameObject::Find("PlayerBull"));
}

TEST(PlayerAttack, BulletHitsTheEnemyCurrentOnArrival) {
    TestGame g;
    g.Battle().HitCount = 1;  // every match attacks, as in a shield break
    g.RunFrames(1);
    auto& list = Game::SpawnEnemyManager::instance->onFieldEnemies;
    Game::Enemy& aimed = *list[0];
    Game::Enemy& other = *list[1];
    const float aimedHp = aimed.Hp, otherHp = other.Hp;
    g.Battle().Atk1();
    g.RunFrames(3);
    aimed.transform().SetPosition(aimed.transform().position() + Engine::Vector3{3, 0, 0});
    g.Battle().enemy = &other;
    g.RunSeconds(0.3);
    EXPECT_FLOAT_EQ(aimed.Hp, aimedHp);
    EXPECT_FLOAT_EQ(other.Hp, otherHp - 10);
}

// However fast the correct entries come, each one's attack leaves: the same 40 entries give the
// same shots one frame apart as a fifth of a second apart (24 normal, the 25th skipped, 15 strong).
TEST(PlayerAttack, FastEntriesShootAsOftenAsSlowOnes) {
    for (const int gap : {1, 2, 3, 6, 12}) {
        TestGame g;
        g.Battle().HitCount = 1;           // every match attacks, as in a shield break
        g.Battle().HitCount = 1;           // every match attacks, as in a shield break
        HitManager::EnemyAtk_Time = 1e9f;  // no tricks: every entry is a plain match
        g.RunFrames(1);
        g.host().audio().ClearPlays();
        for (int i = 0; i < 40; ++i) {
            g.JudgeFront();
            g.RunFrames(gap);
        }
        g.RunSeconds(1);
        int bull1 = 0, bull2 = 0;
        for (const auto& p : g.host().audio().Plays()) {
            bull1 += p.clip == "bull1";
            bull2 += p.clip == "bull2";
        }
        EXPECT_EQ(HitManager::Combo, 40) << gap;
        EXPECT_EQ(bull1, 24) << "frames between entries: " << gap;
        EXPECT_EQ(bull2, 15 * 3) << "frames between entries: " << gap;
    }
}
