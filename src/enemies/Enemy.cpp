#include "enemies/Enemy.h"

#include <cmath>
#include <string>

#include "battle/HitManager.h"
#include "enemies/SpawnEnemyManager.h"
#include "frame/RunDemoV2.h"
#include "frame/SoundManager.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Time.h"
#include "platform/core/World.h"
#include "platform/physics/Collider2D.h"
#include "platform/physics/Physics2D.h"
#include "platform/render/Text.h"
#include "platform/task/Awaitables.h"
#include "platform/tween/TransformTweens.h"
#include "platform/tween/UiTweens.h"
#include "runner/RunPlayer.h"

namespace Game {

void Enemy::Reflect(Engine::FieldVisitor& v) {
    Enemy_GetHit::Reflect(v);
    v.Field("shake", shake);
    v.Field("missile", missile);
    v.Field("bull", bull);
    v.Field("breakBar", breakBar);
    v.Field("effectPoint", effectPoint);
    v.Field("shieldEffectPoitn", shieldEffectPoitn);
    v.Field("HitEffect", HitEffect);
    v.Field("HitEffect_Reak", HitEffect_Reak);
    v.Field("ExplosionEffect", ExplosionEffect);
    v.Field("ShieldBreakEffect", ShieldBreakEffect);
    v.Field("missilePoint", missilePoint);
    v.Field("bullPoint", bullPoint);
    v.Field("shieldAni", shieldAni);
    v.Field("rigs", rigs);
    v.Field("explosionPotiotion", explosionPotiotion);
    v.Field("dmgPositionOffset", dmgPositionOffset);
    v.Field("attackCooldown", attackCooldown);
    v.Field("spriteGroup", spriteGroup);
    v.Field("targetColor", targetColor);
    v.Field("aim", aim);
    v.Field("BreakValue", BreakValue);
    // Both denominators of the battle's bars come from here.
    if (v.IsReading() && Hp <= 0) throw Engine::SceneFault(std::string(TypeName()) + ".Hp must be above 0");
    if (v.IsReading() && BreakValue <= 0)
        throw Engine::SceneFault(std::string(TypeName()) + ".BreakValue must be above 0");
}

void Enemy::Start() {
    HPImg = gameObject().GetComponentInChildren<Engine::Image>(true);
    NowHp = Hp;
    nowBreakValue = BreakValue;
    HitManager::hitManager->enemy = this;
    Engine::Log::Info("SET ENEMY");
}

void Enemy::Update() {
    if (RunDemoV2::status != Status::HitBoss) return;
    CheckEnemyIfCanPrepareAttack();
    if (IsBreak) return;
    if (nowBreakValue < BreakValue) {
        nowBreakValue += Engine::Time::deltaTime() * BreakValueRecovery;
        if (nowBreakValue > BreakValue) nowBreakValue = BreakValue;
        breakBar->Bar->SetFillAmount(breakValuePersent());
    }
}

void Enemy::GetHit(float ATKPercent) {
    // A defeated enemy only waits for its explosion to end: a second defeat would ask the spawner
    // for a third enemy and count the defeat twice.
    if (isDead) return;
    HpReduce(ATKPercent);
    if (enemyShake.IsNone() && !IsMoveing && IsBreak) {
        enemyShake = Engine::DOShakePosition(transform(), 0.3f, shake, 10, 90, false, true);
        enemyShake.OnComplete([this] { enemyShake = {}; });
    }
}

void Enemy::HpReduce(float ATKPercent) {
    const float damage = static_cast<float>(RunPlayer::runPlayer->M_data.NowAtk) * ATKPercent;
    const bool wasBreak = IsBreak;
    Hp -= damage;
    if (!wasBreak) {
        Engine::GameObject& shield = shieldAni->gameObject();
        if (!shield.activeSelf()) shield.SetActive(true);
        nowBreakValue -= damage;
        shieldAni->Stop();
        shieldAni->Play();
        if (shieldShake.IsNone()) {
            shieldShake = Engine::DOShakePosition(shield.transform(), 0.3f, shake, 10, 90, false, true);
            shieldShake.OnComplete([this] { shieldShake = {}; });
        }
        SoundManager::instance->PlaySoundEffect(nowBreakValue > 0 ? "EnemyShield" : "EnemyShieldBreak");
    }
    if (nowBreakValue < 0) {
        nowBreakValue = 0;
        Engine::GameObject& shield = shieldAni->gameObject();
        if (shield.activeSelf()) shield.SetActive(false);
        IsBreak = true;
        savedHitCount_ = HitManager::hitManager->HitCount;
        HitManager::hitManager->HitCount = 1;
        BreakTime(10, savedHitCount_).Forget();
        breakBar->Bar->SetFillAmount(0);
        Engine::ParticleSystem* burst = Engine::Instantiate(ShieldBreakEffect);
        burst->transform().SetPosition(shieldEffectPoitn->position());
        burst->Play();
        Engine::Destroy(&burst->gameObject(), 3);
    }
    if (IsBreak) SoundManager::instance->PlaySoundEffect("EnemyHit");
    HitManager::hitManager->SetBossHp(Hp / NowHp);
    Engine::ParticleSystem* effect = Engine::Instantiate(IsBreak ? HitEffect_Reak : HitEffect, &*effectPoint);
    effect->Play();
    Engine::Destroy(&effect->gameObject(), 6);
    ShowDamage(damage);
    if (Hp <= 0) EnemyDead();
}

void Enemy::ShowDamage(float damage) {
    Engine::GameObject* number = Engine::Instantiate(HitManager::hitManager->JumpDmg);
    Engine::Destroy(number, 3);
    const Engine::Vector3 at = transform().position() + dmgPositionOffset;
    number->transform().SetPosition(at);
    const float a = Engine::Random::Range(-1.0f, 1.0f);
    const float b = Engine::Random::Range(1.0f, 2.0f);
    Engine::DOMove(number->transform(), {at.x + a, at.y + b, 0}, 0.5f);
    Engine::Text* label = number->GetComponentInChildren<Engine::Text>(true);
    if (!label) throw Engine::SceneFault("HitManager.JumpDmg has no text label among its children");
    Engine::DOFade(*label, 0, 2);
    label->SetText("-" + std::to_string(static_cast<long>(std::lround(damage))));
}

Engine::Task<> Enemy::BreakTime(float wiatTime, std::int32_t hitCount) {
    float elapsed = 0;
    while (elapsed < wiatTime) {
        const float dt = Engine::Time::deltaTime();
        elapsed += dt;
        nowBreakValue += BreakValue / wiatTime * dt;
        breakBar->Bar->SetFillAmount(breakValuePersent());
        co_await Engine::NextFrame();
        // The defeat has handed the count back already; the next enemy may be in its own break.
        if (isDead) co_return;
    }
    HitManager::hitManager->HitCount = hitCount;
    IsBreak = false;
}

void Enemy::EnemyDead() {
    isDead = true;
    // Otherwise the next enemies are fought at one entry per attack for the rest of the play.
    if (IsBreak) HitManager::hitManager->HitCount = savedHitCount_;
    aim->BreakAiming();
    aim->gameObject().SetActive(false);
    SpawnEnemyManager::instance->SpawnEnemy();
    Engine::ParticleSystem* boom = Engine::Instantiate(ExplosionEffect);
    boom->transform().SetPosition(transform().position());
    HitManager::EnemyDefeats += 1;
    Engine::Destroy(&boom->gameObject(), 3);
    AddRigMove();
    Engine::Destroy(&gameObject(), 5);
    SoundManager::instance->PlaySoundEffect("Explosion");
}

void Enemy::AddRigMove() {
    const Engine::Vector3 c3 = explosionPotiotion->position();
    const Engine::Vector2 centre{c3.x, c3.y};
    std::vector<Engine::Rigidbody2D*> bodies;
    for (Engine::Collider2D* collider : Engine::Physics2D::OverlapCircleAll(centre, 5)) {
        Engine::Rigidbody2D* body = collider->gameObject().GetComponent<Engine::Rigidbody2D>();
        if (!body) continue;
        for (const auto& rig : rigs)
            if (rig.Get() == body) {
                bodies.push_back(body);
                break;
            }
    }
    const float force = Engine::Random::Range(700.0f, 800.0f);
    for (Engine::Rigidbody2D* body : bodies) {
        body->SetKinematic(false);
        body->SetAngularVelocity(Engine::Random::Range(-300.0f, 300.0f));
        const Engine::Vector2 offset = body->position() - centre;
        const float d = offset.Magnitude();
        if (d > 0 && d > 1e-5f)
            body->AddForce({offset.x / d * force / d, offset.y / d * force / d},
                           Engine::ForceMode2D::Impulse);
    }
}

// Aiming, its cancel and the shot after a wrong entry come with the enemy's attacks.
void Enemy::CheckEnemyIfCanPrepareAttack() {}
void Enemy::EnemyPrepareAttack() {}
void Enemy::EnemyCancelAttack() {}
void Enemy::EnemyWrongHit() {}

// The tricks on the command row come with the enemy's attacks.
void Enemy::EnemyHit() {}

}  // namespace Game
