#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "enemies/Aim.h"
#include "enemies/BreakBar.h"
#include "enemies/Enemy_GetHit.h"
#include "enemies/SpriteGroup.h"
#include "frame/ArrowsData.h"
#include "platform/anim/Animation.h"
#include "platform/core/Math.h"
#include "platform/data/Prefab.h"
#include "platform/fx/ParticleSystem.h"
#include "platform/physics/Rigidbody2D.h"
#include "platform/render/Image.h"
#include "platform/task/Task.h"
#include "platform/tween/Tween.h"

namespace Game {

// A shielded enemy: hit points, the shield with its break gauge and ten-second break window, hit
// effects, damage numbers, and the defeat that blows its loose parts apart.
class Enemy : public Enemy_GetHit {
    AR_COMPONENT(Enemy)
  public:
    float shake = 0.2f;
    Engine::Prefab<Engine::GameObject> bull;
    Engine::Ref<Game::BreakBar> breakBar;
    Engine::Ref<Engine::Transform> effectPoint;
    Engine::Ref<Engine::Transform> shieldEffectPoitn;
    Engine::Prefab<Engine::ParticleSystem> HitEffect;
    Engine::Prefab<Engine::ParticleSystem> HitEffect_Reak;
    Engine::Prefab<Engine::ParticleSystem> ExplosionEffect;
    Engine::Prefab<Engine::ParticleSystem> ShieldBreakEffect;
    Engine::Ref<Engine::Transform> bullPoint;
    Engine::Ref<Engine::Animation> shieldAni;
    Engine::PooledVector<Engine::Ref<Engine::Rigidbody2D>> rigs;  // copied with every enemy
    Engine::Ref<Engine::Transform> explosionPotiotion;
    Engine::Vector3 dmgPositionOffset{0, 1, 0};
    float attackCooldown = 3;
    Engine::Ref<Game::SpriteGroup> spriteGroup;
    Engine::Color targetColor = Engine::Color::White();
    Engine::Ref<Game::Aim> aim;

    float NowHp = 0;
    Engine::Ref<Engine::Image> HPImg;
    float nowBreakValue = 0;
    bool IsBreak = false;
    bool IsMoveing = false;

    void Reflect(Engine::FieldVisitor& v) override;

    const Engine::Prefab<Engine::GameObject>& Missile() const { return missile; }
    Engine::Transform* MissilePoint() const { return missilePoint.Get(); }
    bool IsDead() const { return isDead; }
    float BreakCapacity() const { return BreakValue; }
    float BreakRecovery() const { return BreakValueRecovery; }

    void GetHit(float ATKPercent) override;
    // One trick on the back of the command row, drawn evenly from the four.
    void EnemyHit() override;
    // The aiming loop: the aim lands as a wrong hit unless the character's attack breaks it off.
    void CheckEnemyIfCanPrepareAttack();
    void EnemyPrepareAttack();
    void EnemyCancelAttack();
    // The enemy's shot at the character; ends when the shot arrives.
    Engine::Task<> EnemyWrongHit();

    Engine::Task<> BreakTime(float wiatTime, std::int32_t hitCount);
    void EnemyDead();
    void AddRigMove();

  protected:
    void Start() override;
    void Update() override;

    // The tricks on the row; each answers false, changing nothing, when its draw hit a taken slot.
    // A slot in state Dispear always carries the direction of the slot behind it.
    static bool NoFreeCandidate();
    static bool ArrowReverse(std::function<void()> onExpire);
    static bool ArrowBarrage();
    static bool ArrowDispear();
    static bool ArrowSwap();
    static void DispearCheck(ArrowsData& arrowsData, const std::string& direct);
    // A trick left unanswered lands as the attack of whichever enemy is fighting then.
    static void WrongHitOnExpiry();

  private:
    void HpReduce(float ATKPercent);
    void ShowDamage(float damage);
    float breakValuePersent() const { return nowBreakValue / BreakValue; }

    Engine::Prefab<Engine::GameObject> missile;
    Engine::Ref<Engine::Transform> missilePoint;
    float BreakValue = 250;
    float BreakValueRecovery = 30;
    bool isDead = false;
    // The HitCount the break saved, so that a defeat inside the window can hand it back.
    std::int32_t savedHitCount_ = 0;
    Engine::Tween enemyShake;
    Engine::Tween shieldShake;
};

}  // namespace Game
