// The enemy model, the spawner and the character's attacks, through the real stage scene.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "enemies/Enemy.h"
#include "enemies/SpawnEnemyManager.h"
#include "harness/TestGame.h"
#include "platform/audio/AudioDevice.h"
#include "platform/core/Time.h"
#include "platform/render/Text.h"
#include "runner/RunPlayer.h"

using Game::Enemy;
using Game::HitManager;
using Game::SpawnEnemyManager;
using Harness::TestGame;

namespace {

// The battle with its first enemy in place (it takes its place the frame after the battle starts).
struct Battle {
    TestGame g;
    Battle() {
        g.RunFrames(1);
        // Drops whatever played while the scene came up, so Sounds() and Count() report only what
        // the test itself triggers.
        g.host().audio().ClearPlays();
    }
    // Looks the target up afresh on each call: after a defeat and one more frame it means the next
    // enemy. A test that still needs the defeated one has to keep its own pointer.
    Enemy& E() { return *g.Battle().enemy; }
    // Clip names in the order they were played since the last ClearPlays, so comparing the whole
    // list also catches an extra or a missing sound.
    std::vector<std::string> Sounds() {
        std::vector<std::string> out;
        for (const auto& p : g.host().audio().Plays())
            out.push_back(p.clip);
        return out;
    }
    int Count(const std::string& name) {
        int n = 0;
        for (const auto& s : Sounds())
            n += s == name;
        return n;
    }
    // Reads the shield object's own active flag, which does not depend on whether its parents are
    // active.
    bool ShieldShown() { return E().shieldAni->gameObject().activeSelf(); }
};

// Dereferences the stage's spawner, so a Battle must already exist in the test.
SpawnEnemyManager& Spawner() {
    return *SpawnEnemyManager::instance;
}

}  // namespace

TEST(Enemy, StartsWithFullGaugeAndIsTheTarget) {
    Battle b;
    ASSERT_TRUE(b.g.Battle().enemy);
    // The battle's target and entry 0 of the spawner's list must be the same object; the tests
    // below rely on this when they reach the waiting enemy as entry 1.
    EXPECT_EQ(b.g.Battle().enemy.Get(), Spawner().onFieldEnemies[0].Get());
    EXPECT_FLOAT_EQ(b.E().nowBreakValue, b.E().BreakCapacity());
    EXPECT_FLOAT_EQ(b.E().NowHp, b.E().Hp);
}

TEST(Enemy, GaugeAtExactlyZeroDoesNotBreakButTheNextShieldHitDoes) {
    Battle b;
    b.E().nowBreakValue = 10;  // NowAtk 10: one full hit empties it exactly
    b.E().GetHit(1);
    // The shield sound alone, without EnemyHit, shows that the hit was still handled as a hit on
    // the shield.
    EXPECT_EQ(b.Sounds(), std::vector<std::string>{"EnemyShieldBreak"});
    EXPECT_FALSE(b.E().IsBreak);
    EXPECT_FLOAT_EQ(b.E().nowBreakValue, 0);
    b.g.RunFrames(1);
    EXPECT_GT(b.E().nowBreakValue, 0);  // refilling
    // One frame of refilling gives back less than the 10 this hit takes, so the gauge falls below
    // zero, and that is what breaks it.
    b.E().GetHit(1);
    EXPECT_TRUE(b.E().IsBreak);
}

TEST(Enemy, BreakingHitSoundsEffectShakeAndHitCountThenTheWindowEnds) {
    Battle b;
    // Any count other than 1 will do: the break sets it to 1, and only a different start value
    // shows that the old one comes back.
    b.g.Battle().HitCount = 3;
    // A full hit takes 10, so 5 would drop to -5 and the first hit already breaks.
    b.E().nowBreakValue = 5;
    const Engine::Vector3 at = b.E().transform().localPosition();
    b.E().GetHit(1);
    EXPECT_EQ(b.Sounds(), (std::vector<std::string>{"EnemyShieldBreak", "EnemyHit"}));
    EXPECT_TRUE(b.E().IsBreak);
    EXPECT_FALSE(b.ShieldShown());
    EXPECT_EQ(b.g.Battle().HitCount, 1);
    EXPECT_FLOAT_EQ(b.E().breakBar->Bar->fillAmount(), 0);
    // Collected by name and compared as a whole list, so a second effect or a stray child under
    // the point fails the test as well.
    std::vector<std::string> effects;
    for (auto* c : b.E().effectPoint->Children())
        effects.push_back(c->gameObject().name());
    EXPECT_EQ(effects, std::vector<std::string>{"fx_EnemyHitBroken"});
    b.g.RunFrames(3);
    const Engine::Vector3 shaken = b.E().transform().localPosition();
    EXPECT_GT(std::abs(shaken.x - at.x) + std::abs(shaken.y - at.y), 1e-4f);  // the body shakes

    // With the 3 frames above this is 9.05 s after the break, still inside the window; the 1.1 s
    // that follow make it 10.15 s, past its end.
    b.g.RunSeconds(9.0);
    EXPECT_TRUE(b.E().IsBreak);
    b.g.RunSeconds(1.1);
    EXPECT_FALSE(b.E().IsBreak);
    EXPECT_EQ(b.g.Battle().HitCount, 3);
    EXPECT_GE(b.E().nowBreakValue, b.E().BreakCapacity());
    EXPECT_FALSE(b.ShieldShown());  // hidden until the next hit

    // The gauge may stand above its capacity here, so the drop of 10 is measured from the value
    // actually read and not from BreakCapacity().
    const float full = b.E().nowBreakValue;
    b.E().GetHit(1);
    EXPECT_TRUE(b.ShieldShown());
    EXPECT_FLOAT_EQ(b.E().nowBreakValue, full - 10);
}

TEST(Enemy, HitsDuringTheBreakLowerOnlyHp) {
    Battle b;
    b.E().nowBreakValue = 5;
    b.E().GetHit(1);
    b.g.RunSeconds(1);
    b.g.host().audio().ClearPlays();
    // Read after the breaking hit, so only the second hit counts: it must take 10 from Hp and
    // leave the gauge alone. One second in, the window is still open.
    const float gauge = b.E().nowBreakValue, hp = b.E().Hp;
    b.E().GetHit(1);
    EXPECT_FLOAT_EQ(b.E().nowBreakValue, gauge);
    EXPECT_FLOAT_EQ(b.E().Hp, hp - 10);
    EXPECT_FALSE(b.ShieldShown());
    EXPECT_EQ(b.Sounds(), std::vector<std::string>{"EnemyHit"});
}

TEST(Enemy, ShieldShakeIsNotDoubledButTheClipRestarts) {
    Battle b;
    Engine::Transform& shield = b.E().shieldAni->transform();
    const Engine::Vector3 rest = shield.localPosition();
    b.E().GetHit(0.1f);
    b.g.RunFrames(6);  // 0.1 s into the first 0.3 s shake
    b.E().GetHit(0.1f);
    EXPECT_TRUE(b.E().shieldAni->IsPlaying());
    b.g.RunSeconds(0.25);  // the first shake is over; a second one would still run
    // This is 0.35 s after the first hit but only 0.25 s after the second. A shake of 0.3 s
    // started by the second hit would still have 0.05 s to run and could hold the shield off its
    // rest position.
    const Engine::Vector3 now = shield.localPosition();
    EXPECT_NEAR(now.x, rest.x, 1e-4);
    EXPECT_NEAR(now.y, rest.y, 1e-4);
    // Both hits sound even though only one shake runs.
    EXPECT_EQ(b.Count("EnemyShield"), 2);
}

TEST(Enemy, DamageNumberShowsTheRoundedDamage) {
    struct Case {
        float percent;
        const char* text;
    };
    // With an attack of 10 the cases deal 4.166, 10 and 2.5, shown as -4, -10 and -3, so a half
    // rounds away from zero. Hp loses the unrounded amount. Each case has its own battle so that
    // Find cannot pick up the number of an earlier one.
    for (const Case c : {Case{0.4166f, "-4"}, Case{1.0f, "-10"}, Case{0.25f, "-3"}}) {
        Battle b;
        const float hp = b.E().Hp;
        b.E().GetHit(c.percent);
        EXPECT_FLOAT_EQ(b.E().Hp, hp - 10 * c.percent);
        Engine::GameObject* number = Engine::GameObject::Find("JumpDmg");
        ASSERT_TRUE(number);
        EXPECT_EQ(number->GetComponentInChildren<Engine::Text>(true)->text(), c.text);
    }
}

TEST(Enemy, HpExactlyZeroDefeatsOnceAndTheNextEnemyMovesIn) {
    Battle b;
    // The counter is static, so the test compares it with its value before the defeat.
    const int defeats = HitManager::EnemyDefeats;
    Enemy* first = &b.E();
    // Taken before the defeat, because the list moves up and this enemy becomes entry 0.
    Enemy* waiting = Spawner().onFieldEnemies[1].Get();
    first->Hp = 10;
    first->GetHit(1);
    EXPECT_TRUE(first->IsDead());
    EXPECT_EQ(HitManager::EnemyDefeats, defeats + 1);
    EXPECT_EQ(b.Count("Explosion"), 1);
    ASSERT_EQ(Spawner().onFieldEnemies.size(), 2u);
    EXPECT_EQ(Spawner().onFieldEnemies[0].Get(), waiting);
    EXPECT_TRUE(waiting->IsMoveing);

    first->GetHit(1);  // the bullet still in flight: no second defeat
    EXPECT_EQ(HitManager::EnemyDefeats, defeats + 1);
    EXPECT_EQ(b.Count("Explosion"), 1);
    EXPECT_EQ(Spawner().onFieldEnemies[0].Get(), waiting);

    // The move into place takes 0.5 s, so after 0.6 s it has ended and its flag is cleared.
    b.g.RunSeconds(0.6);
    EXPECT_FALSE(waiting->IsMoveing);
    EXPECT_EQ(b.g.Battle().enemy.Get(), waiting);
    const Engine::Vector3 fight = Spawner().enemyPoint->position(), at = waiting->transform().position();
    EXPECT_NEAR(at.x, fight.x, 1e-3);
    EXPECT_NEAR(at.y, fight.y, 1e-3);
    // The gauges share the HUD's corner: the defeated enemy's goes with its defeat, not 5 s later
    // over the next one's.
    EXPECT_FALSE(first->breakBar->gameObject().activeInHierarchy());
    EXPECT_TRUE(waiting->breakBar->gameObject().activeInHierarchy());
    // The Ref becomes empty once the object is destroyed, which a raw pointer could not show. From
    // here on `first` must not be used, since the next 5 s outlast the defeated enemy.
    Engine::Ref<Engine::GameObject> gone = &first->gameObject();
    b.g.RunSeconds(5);
    EXPECT_FALSE(gone);
}

TEST(Enemy, DefeatDuringTheBreakRestoresHitCount) {
    Battle b;
    b.g.Battle().HitCount = 4;
    b.E().nowBreakValue = 5;
    b.E().GetHit(1);
    ASSERT_EQ(b.g.Battle().HitCount, 1);
    b.g.RunSeconds(2);
    b.E().Hp = 1;
    b.E().GetHit(1);
    // The count returns with the defeat itself, 2 s into the window, and does not wait for the
    // window to end.
    EXPECT_EQ(b.g.Battle().HitCount, 4);
    b.g.RunSeconds(0.6);
    b.E().nowBreakValue = 5;  // the next enemy's own break saves and restores the same count
    b.E().GetHit(1);
    EXPECT_EQ(b.g.Battle().HitCount, 1);
    // Counted from the first break, the defeat came at 2 s and the second break at 2.6 s, so this
    // is 11.6 s. The first window would have ended at about 10 s, the second ends at about 12.6 s.
    // A leftover end of the first would have put 4 back too early.
    b.g.RunSeconds(9);  // the defeated enemy's window would have ended here
    EXPECT_EQ(b.g.Battle().HitCount, 1);
}

TEST(Enemy, ExplosionPushesThePartsWithinFiveUnitsOnly) {
    Battle b;
    Enemy& e = b.E();
    ASSERT_GE(e.rigs.size(), 2u);
    Engine::Rigidbody2D& far = *e.rigs[0];
    const Engine::Vector3 c = e.explosionPotiotion->position();
    // 6.5 units from the centre of the explosion, beyond its reach of five; the other parts stay
    // where the enemy has them.
    far.transform().SetPosition({c.x + 6.5f, c.y, 0});
    b.g.RunFrames(1);
    const Engine::Vector3 farAt = far.transform().position();
    // Runs parallel to e.rigs, so before[i] belongs to rigs[i].
    std::vector<Engine::Vector3> before;
    for (auto& r : e.rigs)
        before.push_back(r->transform().position());
    e.Hp = 1;
    e.GetHit(1);
    b.g.RunSeconds(0.5);
    EXPECT_TRUE(far.isKinematic());
    EXPECT_NEAR(far.transform().position().x, farAt.x, 1e-4);
    EXPECT_NEAR(far.transform().position().y, farAt.y, 1e-4);
    // Starts at 1 because rigs[0] is the part moved out of reach. A part that was reached is no
    // longer kinematic and has visibly moved after half a second.
    for (std::size_t i = 1; i < e.rigs.size(); ++i) {
        EXPECT_FALSE(e.rigs[i]->isKinematic()) << i;
        const Engine::Vector3 d = e.rigs[i]->transform().position() - before[i];
        EXPECT_GT(d.Magnitude(), 0.05f) << i;
    }
}

// The parts weigh far more than the character: landing on it, they would shove it (and the camera
// that follows it) back along the level, the enemy off the screen and under the buttons.
TEST(Enemy, FlyingPartsNeverShoveTheCharacterOutOfItsPlace) {
    Battle b;
    Game::RunPlayer& hero = *Game::RunPlayer::runPlayer;
    b.g.RunSeconds(1);
    const Engine::Vector3 place = hero.transform().position();
    for (int i = 0; i < 6; ++i) {
        b.E().Hp = 1;
        b.E().GetHit(1);
        // Defeated enemies stay for 5 s, so at 2.5 s a round the parts of one are still in the
        // scene when the next one flies apart.
        b.g.RunSeconds(2.5);
        EXPECT_NEAR(hero.transform().position().x, place.x, 1e-3) << i;
        EXPECT_NEAR(hero.transform().position().y, place.y, 1e-3) << i;
    }
}

TEST(Enemy, SpawnerKeepsTwoEnemiesThroughManyDefeats) {
    Battle b;
    // Only one frame passes between defeats, so from the second round on the enemy defeated is one
    // that has just begun to move in.
    for (int i = 0; i < 15; ++i) {
        b.E().Hp = 1;
        b.E().GetHit(1);
        b.g.RunFrames(1);  // the new front takes its place
        auto& list = Spawner().onFieldEnemies;
        ASSERT_EQ(list.size(), 2u) << i;
        EXPECT_TRUE(list[0]->gameObject().activeSelf()) << i;
        EXPECT_FALSE(list[1]->gameObject().activeSelf()) << i;
        EXPECT_EQ(b.g.Battle().enemy.Get(), list[0].Get()) << i;
    }
    // An absolute count, which needs the counter to start this battle at zero and each defeat to
    // count once.
    EXPECT_EQ(HitManager::EnemyDefeats, 15);
}

TEST(Enemy, DefeatWhileMovingInLetsTheFirstMoveClearTheNextFlag) {
    Battle b;
    b.E().Hp = 1;
    b.E().GetHit(1);
    b.g.RunSeconds(0.2);  // entry 0 moving in, 0.3 s left
    Enemy* second = &b.E();
    ASSERT_TRUE(second->IsMoveing);
    second->Hp = 1;
    second->GetHit(1);
    Enemy* third = Spawner().onFieldEnemies[0].Get();
    ASSERT_NE(third, second);
    EXPECT_TRUE(third->IsMoveing);
    b.g.RunSeconds(0.35);  // the second's move has ended, the third's has not
    // Counted from the first defeat this is 0.55 s. The third enemy moves from 0.2 s to 0.7 s, but
    // the second's move ended at 0.5 s and cleared the flag, so the third is no longer marked as
    // moving while it still is.
    EXPECT_FALSE(third->IsMoveing);
    const float fightX = Spawner().enemyPoint->position().x;
    EXPECT_GT(third->transform().position().x, fightX + 0.01f);
    // Now 0.85 s: the third's own move has run to its end and was not cut short by the cleared
    // flag.
    b.g.RunSeconds(0.3);
    EXPECT_NEAR(third->transform().position().x, fightX, 1e-3);
}
