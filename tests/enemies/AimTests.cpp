// The enemy's aiming loop: the aim travels, fades in and lands unless the character attacks.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "enemies/Enemy.h"
#include "harness/TestGame.h"
#include "platform/core/GameObject.h"
#include "runner/RunPlayer.h"
#include "stage/RunDemoV2.h"

using Game::HitManager;
using Game::RunPlayer;
using Harness::TestGame;

namespace {

// A battle with the trick clock held back and a fresh run of `cooldown` seconds started this frame.
struct Aiming {
    TestGame g;
    explicit Aiming(float cooldown = 2) {
        g.RunFrames(2);
        HitManager::EnemyAtk_Time = 1e9f;
        RunPlayer::runPlayer->M_data.Hp = 1000000;
        Foe().attackCooldown = cooldown;
        Foe().EnemyCancelAttack();
        g.RunFrames(1);
    }
    Game::Enemy& Foe() { return *g.Battle().enemy; }
    Game::Aim& TheAim() { return *Foe().aim; }
    float Alpha() { return TheAim().spriteRenderer->color.a; }
    bool Shot() { return Engine::GameObject::Find("EnemyShot") != nullptr; }
};

float Distance(Engine::Vector3 a, Engine::Vector3 b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

}  // namespace

TEST(Aim, AnUndisturbedRunTravelsFadesAndLandsThenTheNextBegins) {
    Aiming a;
    ASSERT_TRUE(a.TheAim().isPlaying());
    EXPECT_LT(Distance(a.TheAim().transform().position(), a.Foe().transform().position()), 0.5f);
    std::optional<int> fadeFrom, landed;
    for (int f = 1; f <= 150 && !landed; ++f) {
        a.g.RunFrames(1);
        if (!fadeFrom && a.Alpha() < 1) fadeFrom = f;
        if (!a.TheAim().isPlaying()) landed = f;
    }
    ASSERT_TRUE(fadeFrom && landed);
    EXPECT_NEAR(*fadeFrom, 84, 1);  // 1.4 s of travel
    EXPECT_NEAR(*landed, 120, 1);   // the attack lands 2 s after the run began
    EXPECT_EQ(a.Alpha(), 1);
    EXPECT_TRUE(a.Shot());
    a.g.RunFrames(1);
    EXPECT_TRUE(a.TheAim().isPlaying());  // the next run at the enemy's next step
}

TEST(Aim, TheCharactersAttackBreaksTheRunOffAndNoAttackLands) {
    struct Case {
        const char* phase;
        double breakAfter;
    };
    for (const Case c : {Case{"travel", 0.7}, Case{"fade", 1.7}}) {
        SCOPED_TRACE(c.phase);
        Aiming a;
        a.g.RunSeconds(c.breakAfter);
        ASSERT_TRUE(a.TheAim().isPlaying());
        EXPECT_EQ(c.phase == std::string("fade"), a.Alpha() < 1);
        const Engine::Vector3 at = a.TheAim().transform().position();
        const int hp = RunPlayer::runPlayer->M_data.Hp;
        // Only the effect of this break may remain to be found.
        while (Engine::GameObject* old = Engine::GameObject::Find("fx_AimBreak"))
            a.g.world().DestroyImmediate(old);
        a.g.Battle().AtkEnemy();
        EXPECT_FALSE(a.TheAim().isPlaying());
        EXPECT_EQ(a.Alpha(), 1);
        Engine::GameObject* effect = Engine::GameObject::Find("fx_AimBreak");
        ASSERT_TRUE(effect);
        EXPECT_LT(Distance(effect->transform().position(), at), 1e-3f);
        // A fresh run from the enemy on the next frame, so nothing lands before its own 2 s.
        a.g.RunFrames(1);
        EXPECT_TRUE(a.TheAim().isPlaying());
        EXPECT_LT(Distance(a.TheAim().transform().position(), a.Foe().transform().position()), 0.5f);
        a.g.RunSeconds(1.5);
        EXPECT_FALSE(a.Shot());
        EXPECT_EQ(RunPlayer::runPlayer->M_data.Hp, hp);
    }
}

TEST(Aim, TheAimGoesWhereTheAimPointWasWhenTheRunBegan) {
    Aiming a;
    const Engine::Vector3 target = RunPlayer::runPlayer->AimPosition().position();
    Engine::Transform& player = RunPlayer::runPlayer->transform();
    const Engine::Vector3 p = player.position();
    player.SetPosition({p.x - 3, p.y + 2, p.z});
    a.g.RunSeconds(1.5);
    EXPECT_LT(Distance(a.TheAim().transform().position(), target), 1e-3f);
}

TEST(Aim, NoRunStartsWhileDeadDefeatedOrOutsideTheBattle) {
    struct Case {
        const char* name;
        void (*apply)(Game::Enemy&);
    };
    const Case cases[] = {
        {"character dead", [](Game::Enemy&) { RunPlayer::runPlayer->SetPlayerIsDead(); }},
        {"enemy defeated", [](Game::Enemy& e) { e.EnemyDead(); }},
        {"outside the battle", [](Game::Enemy&) { Game::RunDemoV2::status = Game::Status::wait; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Aiming a;
        Game::Enemy& foe = a.Foe();
        Engine::Ref<Game::Aim> aim = foe.aim;
        aim->BreakAiming();
        c.apply(foe);
        a.g.RunFrames(3);
        ASSERT_TRUE(aim);
        EXPECT_FALSE(aim->isPlaying());
    }
}
