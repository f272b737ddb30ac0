/*
 * Runs one enemy through its fight. While the battle status is HitBoss and the character lives,
 * Update restarts an idle aim, and an aim that lands calls the command row's WrongArrowHit. A hit
 * enters at GetHit and passes through HpReduce, which lowers hit points and gauge, opens the break
 * window that BreakTime closes, and calls EnemyDead when the hit points run out. The tricks work
 * apart from this, on the shared row: EnemyHit draws one, which marks slots and starts their
 * timers. Start has to run before the first hit, because it sets the full values.
 */
#include "enemies/Enemy.h"

#include <cmath>
#include <string>

#include "enemies/CommandRow.h"
#include "enemies/SpawnEnemyManager.h"
#include "frame/RunDemoBase.h"
#include "frame/SoundManager.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Time.h"
#include "platform/core/World.h"
#include "platform/physics/Collider2D.h"
#include "platform/physics/Physics2D.h"
#include "platform/render/Text.h"
#include "platform/render/UiTweens.h"
#include "platform/task/Awaitables.h"
#include "platform/tween/TransformTweens.h"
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
    v.Field("BreakValueRecovery", BreakValueRecovery);
    // Both denominators of the battle's bars come from here.
    if (v.IsReading() && Hp <= 0) throw Engine::SceneFault(std::string(TypeName()) + ".Hp must be above 0");
    if (v.IsReading() && BreakValue <= 0)
        throw Engine::SceneFault(std::string(TypeName()) + ".BreakValue must be above 0");
    // Update adds this rate times the frame time, so a negative one would drain a damaged gauge
    // instead of refilling it.
    if (v.IsReading() && BreakValueRecovery < 0)
        throw Engine::SceneFault(std::string(TypeName()) + ".BreakValueRecovery cannot be negative");
}

void Enemy::Start() {
    HPImg = gameObject().GetComponentInChildren<Engine::Image>(true);
    // Hp is the running value that hits lower; NowHp keeps the full amount from here on and is the
    // boss bar's denominator.
    NowHp = Hp;
    nowBreakValue = BreakValue;
    CommandRow::hitManager->enemy = this;
    Engine::Log::Info("SET ENEMY");
}

void Enemy::Update() {
    if (RunDemoBase::status != Status::HitBoss) return;
    // Comes before the IsBreak return, so the enemy goes on aiming while its shield is down.
    CheckEnemyIfCanPrepareAttack();
    // During a break, BreakTime refills the gauge; adding the recovery here as well would fill it
    // before the window ends.
    if (IsBreak) return;
    if (nowBreakValue < BreakValue) {
        // With the defaults, a gauge at 100 of 250 gains 30 a second and is full again after 5
        // seconds.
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
    // HpReduce has run by now, so the hit that breaks the shield shakes the body too. An enemy
    // still sliding into place is left out, since the shake and the slide would both drive its
    // position.
    if (enemyShake.IsNone() && !IsMoveing && IsBreak) {
        enemyShake = Engine::DOShakePosition(transform(), 0.3f, shake, 10, 90, false, true);
        enemyShake.SetLink(*this).OnComplete([this] { enemyShake = {}; });
    }
}

void Enemy::HpReduce(float ATKPercent) {
    // An attack of 20 at an ATKPercent of 1.5 takes 30 from the hit points and, with the shield
    // up, the same 30 from the gauge.
    const float damage = static_cast<float>(RunPlayer::runPlayer->M_data.NowAtk) * ATKPercent;
    const bool wasBreak = IsBreak;
    Hp -= damage;
    if (!wasBreak) {
        Engine::GameObject& shield = shieldAni->gameObject();
        // BreakTime does not bring the shield object back after a break; the first hit after the
        // window does it here.
        if (!shield.activeSelf()) shield.SetActive(true);
        nowBreakValue -= damage;
        shieldAni->Stop();
        shieldAni->Play();
        if (shieldShake.IsNone()) {
            shieldShake = Engine::DOShakePosition(shield.transform(), 0.3f, shake, 10, 90, false, true);
            shieldShake.SetLink(*this).OnComplete([this] { shieldShake = {}; });
        }
        SoundManager::instance->PlaySoundEffect(nowBreakValue > 0 ? "EnemyShield" : "EnemyShieldBreak");
    }
    if (nowBreakValue < 0) {
        nowBreakValue = 0;
        Engine::GameObject& shield = shieldAni->gameObject();
        if (shield.activeSelf()) shield.SetActive(false);
        IsBreak = true;
        // The count must be saved before it is overwritten: BreakTime hands it back at the end of
        // the window, or EnemyDead does if the enemy falls first.
        savedHitCount_ = CommandRow::hitManager->HitCount;
        CommandRow::hitManager->HitCount = 1;
        BreakTime(10, savedHitCount_).Forget();
        breakBar->Bar->SetFillAmount(0);
        Engine::ParticleSystem* burst = Engine::Instantiate(ShieldBreakEffect);
        burst->transform().SetPosition(shieldEffectPoitn->position());
        burst->Play();
        Engine::Destroy(&burst->gameObject(), 3);
    }
    // IsBreak may have turned true a few lines above, so the breaking hit already gets the
    // broken-state sound and effect.
    if (IsBreak) SoundManager::instance->PlaySoundEffect("EnemyHit");
    // With 100 full hit points and 30 taken, the bar is set to 0.7.
    CommandRow::hitManager->SetBossHp(Hp / NowHp);
    Engine::ParticleSystem* effect = Engine::Instantiate(IsBreak ? HitEffect_Reak : HitEffect, &*effectPoint);
    effect->Play();
    Engine::Destroy(&effect->gameObject(), 6);
    ShowDamage(damage);
    // Comes last, so the killing hit still shows its effect and number. If that same hit broke the
    // shield, savedHitCount_ is already set for EnemyDead to restore.
    if (Hp <= 0) EnemyDead();
}

// The number drifts up to 1 unit sideways and 1 to 2 units up within half a second. Its fade takes
// 2 seconds, so it has vanished before the object is destroyed at 3. The value is rounded to the
// nearest whole number: 12.6 reads "-13".
void Enemy::ShowDamage(float damage) {
    Engine::GameObject* number = Engine::Instantiate(CommandRow::hitManager->JumpDmg);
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
        // Refills the whole gauge evenly over the window: 250 over 10 seconds is 25 a second. Hits
        // landing meanwhile do not lower it, because HpReduce leaves the gauge alone while IsBreak
        // is set.
        nowBreakValue += BreakValue / wiatTime * dt;
        breakBar->Bar->SetFillAmount(breakValuePersent());
        co_await Engine::NextFrame();
        // The defeat has handed the count back already; the next enemy may be in its own break.
        if (isDead) co_return;
    }
    CommandRow::hitManager->HitCount = hitCount;
    IsBreak = false;
}

void Enemy::EnemyDead() {
    // Set first: from here on GetHit ignores hits, no new aim starts, and a running BreakTime
    // stops at its next frame, although the object stays for another 5 seconds.
    isDead = true;
    // Otherwise the next enemies are fought at one entry per attack for the rest of the play.
    if (IsBreak) CommandRow::hitManager->HitCount = savedHitCount_;
    // BreakAiming clears the success flag before it kills the tween, so a fade cut short here does
    // not land as a hit.
    aim->BreakAiming();
    aim->SetActive(false);
    // The gauge sits in the HUD's corner, where the next enemy's comes: it goes with the defeat
    // rather than with the wreck 5 s later.
    if (breakBar) breakBar->gameObject().SetActive(false);
    // The spawner drops the front entry of its list and sends the waiting enemy in at once, while
    // this wreck is still on the field.
    SpawnEnemyManager::instance->SpawnEnemy();
    Engine::ParticleSystem* boom = Engine::Instantiate(ExplosionEffect);
    boom->transform().SetPosition(transform().position());
    CommandRow::EnemyDefeats += 1;
    Engine::Destroy(&boom->gameObject(), 3);
    AddRigMove();
    Engine::Destroy(&gameObject(), 5);
    SoundManager::instance->PlaySoundEffect("Explosion");
}

void Enemy::AddRigMove() {
    const Engine::Vector3 c3 = explosionPotiotion->position();
    const Engine::Vector2 centre{c3.x, c3.y};
    Engine::PooledVector<Engine::Rigidbody2D*> bodies;
    for (Engine::Collider2D* collider : Engine::Physics2D::OverlapCircleAll(centre, 5)) {
        Engine::Rigidbody2D* body = collider->gameObject().GetComponent<Engine::Rigidbody2D>();
        if (!body) continue;
        // The circle can also catch bodies that are not this enemy's, so only those listed in rigs
        // are thrown.
        for (const auto& rig : rigs)
            if (rig.Get() == body) {
                bodies.push_back(body);
                break;
            }
    }
    const float force = Engine::Random::Range(700.0f, 800.0f);
    for (Engine::Rigidbody2D* body : bodies) {
        // A kinematic body does not respond to forces, so this has to come before the impulse.
        body->SetKinematic(false);
        body->SetAngularVelocity(Engine::Random::Range(-300.0f, 300.0f));
        const Engine::Vector2 offset = body->position() - centre;
        const float d = offset.Magnitude();
        // The impulse points away from the centre and weakens with distance: a force of 700 gives
        // 350 at distance 2 and 175 at distance 4. A body on the centre has no direction and would
        // divide by zero, so it only gets the spin.
        if (d > 0 && d > 1e-5f)
            body->AddForce({offset.x / d * force / d, offset.y / d * force / d},
                           Engine::ForceMode2D::Impulse);
    }
}

// Runs every battle frame, so a new run starts on the frame after the last one ended.
void Enemy::CheckEnemyIfCanPrepareAttack() {
    if (RunPlayer::runPlayer->IsDead()) return;
    // The aim counts as playing through both its travel and its fade, so a run is not restarted
    // between the two.
    if (aim->isPlaying() || isDead) return;
    EnemyPrepareAttack();
}

// One run lasts attackCooldown in all: at 3 seconds, 2.1 go to the travel and 0.9 to the fade. The
// callback captures nothing and looks the row up when the aim lands.
void Enemy::EnemyPrepareAttack() {
    aim->StartAiming(transform(), RunPlayer::runPlayer->AimPosition(), attackCooldown,
                     [] {
                         if (CommandRow::hitManager) CommandRow::hitManager->WrongArrowHit().Forget();
                     })
        .Forget();
}

// Only ends the current run. The next battle Update finds the aim idle and starts another from the
// enemy's position.
void Enemy::EnemyCancelAttack() {
    aim->BreakAiming();
}

Engine::Task<> Enemy::EnemyWrongHit() {
    Engine::GameObject* shot = Engine::Instantiate(bull);
    shot->transform().SetPosition(bullPoint->position());
    // The completion handler holds a Ref rather than the raw pointer, so it can test whether the
    // shot still exists before destroying it.
    Engine::Ref<Engine::GameObject> flying = shot;
    // Read once: the shot goes to where the character was when it was fired.
    const Engine::Vector3 target = RunPlayer::runPlayer->AimPosition().position();
    Engine::Tween flight = Engine::DOMove(shot->transform(), target, 0.2f);
    flight.OnComplete([flying] {
        if (flying) Engine::Destroy(flying.Get());
    });
    co_await flight;
}

namespace {

constexpr float TrickTime = 5;
const Engine::Color ReverseColor{1, 0, 0, 1};
const Engine::Color BarrageColor{1, 0.92156863f, 0.015686275f, 1};
const Engine::Color DispearColor{0, 1, 0, 1};
const Engine::Color SwapColor{0, 0, 1, 1};
// The marks beside the tints: reverse, repeat (none: the count label shows "×" and how often), vanish, swap.
const char* const ReverseMark = "R";
const char* const BarrageMark = "";  // the count label reads "×3" and names the trick itself
const char* const DispearMark = "V";
const char* const SwapMark = "S";

std::vector<ArrowsData>& Row() {
    return CommandRow::hitManager->arrowsDatas;
}
// Signed on purpose: the tricks subtract from it, and a row of 2 must give -1 for 2 - 3, not a
// huge unsigned number.
int SlotCount() {
    return static_cast<int>(Row().size());
}

std::string Reversed(const std::string& d) {
    if (d == "⇩") return "⇧";
    if (d == "⇧") return "⇩";
    if (d == "⇦") return "⇨";
    if (d == "⇨") return "⇦";
    return d;
}

}  // namespace

// Static and tied to no enemy, so a slot's timer may run out after the enemy that played the trick
// is gone.
void Enemy::WrongHitOnExpiry() {
    if (CommandRow::hitManager) CommandRow::hitManager->WrongArrowHit().Forget();
}

// Called by a trick that changed a slot's direction, with the slot before it in the row and the
// new direction. If slot 7 is reversed to up while slot 6 is Dispear, slot 6 becomes up as well.
void Enemy::DispearCheck(ArrowsData& arrowsData, const std::string& direct) {
    if (arrowsData.arrowState == ArrowState::Dispear) arrowsData.ArrowDriect = direct;
}

// The candidates are slots 5 to n - 2, so a row of 6 has none and a row of 7 has only slot 5.
// Callers must ask this before they retry a trick in a loop: with no free candidate the loop would
// not end.
bool Enemy::NoFreeCandidate() {
    if (!CommandRow::hitManager) return true;
    const int n = SlotCount();
    if (n <= 6) return true;
    for (int i = 5; i <= n - 2; ++i)
        if (Row()[i].arrowState == ArrowState::None) return false;
    return true;
}

bool Enemy::ArrowReverse(std::function<void()> onExpire) {
    // The upper bound is exclusive: a row of 10 draws from slots 5 to 8. The row needs at least 7
    // entries here, which NoFreeCandidate establishes.
    const int i = Engine::Random::Range(5, SlotCount() - 1);
    ArrowsData& slot = Row()[i];
    if (slot.arrowState != ArrowState::None) return false;
    slot.arrowState = ArrowState::Reverse;
    slot.ArrowObj->SetArrowColor(ReverseColor);
    slot.ArrowObj->SetMark(ReverseMark);
    slot.ArrowObj->SetPlayTimeBar(TrickTime, std::move(onExpire)).Forget();
    slot.ArrowDriect = Reversed(slot.ArrowDriect);
    // Has to follow the reversal, so that a Dispear neighbour copies the new direction and not the
    // old one.
    DispearCheck(Row()[i - 1], slot.ArrowDriect);
    return true;
}

bool Enemy::ArrowBarrage() {
    const int i = Engine::Random::Range(5, SlotCount() - 1);
    ArrowsData& slot = Row()[i];
    if (slot.arrowState != ArrowState::None) return false;
    slot.arrowState = ArrowState::Barrage;
    // Gives 2 to 5 presses. The slot's direction stays as it was, so no neighbour needs a
    // DispearCheck.
    slot.BarrageCount = Engine::Random::Range(2, 6);
    slot.ArrowObj->SetArrowColor(BarrageColor);
    slot.ArrowObj->SetMark(BarrageMark);
    slot.ArrowObj->SetPlayTimeBar(TrickTime, WrongHitOnExpiry).Forget();
    if (Engine::Text* label = slot.ArrowObj->CountLabel()) {
        label->gameObject().SetActive(true);
        label->SetText(std::to_string(slot.BarrageCount));
    }
    return true;
}

bool Enemy::ArrowDispear() {
    // One Dispear slot at a time in the whole row. That is also why the slot before the drawn one
    // needs no update when the direction changes below.
    for (const ArrowsData& s : Row())
        if (s.arrowState == ArrowState::Dispear) return false;
    if (SlotCount() - 3 < 5) return false;  // no slot with a neighbour behind it to copy
    const int i = Engine::Random::Range(5, SlotCount() - 2);
    ArrowsData& slot = Row()[i];
    if (slot.arrowState != ArrowState::None) return false;
    slot.arrowState = ArrowState::Dispear;
    slot.ArrowObj->SetArrowColor(DispearColor);
    slot.ArrowObj->SetMark(DispearMark);
    slot.ArrowDriect = Row()[i + 1].ArrowDriect;
    slot.ArrowObj->SetPlayTimeBar(TrickTime, WrongHitOnExpiry).Forget();
    return true;
}

bool Enemy::ArrowSwap() {
    if (SlotCount() - 3 < 5) return false;  // no pair behind the front four
    // A row of 8 leaves only slot 5 to draw, paired with slot 4; the last two slots are never
    // drawn.
    const int i = Engine::Random::Range(5, SlotCount() - 2);
    ArrowsData& back = Row()[i];
    ArrowsData& front = Row()[i - 1];
    if (back.arrowState != ArrowState::None || front.arrowState != ArrowState::None) return false;
    back.arrowState = front.arrowState = ArrowState::Swap;
    // After the swap the front slot holds this direction, and a Dispear slot just before the pair
    // has to copy it.
    const std::string backBefore = back.ArrowDriect;
    std::swap(back.ArrowDriect, front.ArrowDriect);
    back.ArrowObj->SetArrowColor(SwapColor);
    front.ArrowObj->SetArrowColor(SwapColor);
    back.ArrowObj->SetMark(SwapMark);
    front.ArrowObj->SetMark(SwapMark);
    back.ArrowObj->SetPlayTimeBar(TrickTime, WrongHitOnExpiry).Forget();
    front.ArrowObj->SetPlayTimeBar(TrickTime, WrongHitOnExpiry).Forget();
    DispearCheck(Row()[i - 2], backBefore);
    return true;
}

// Re-rolled as a loop: a failed trick changes nothing, so each pass is a fresh draw of trick and slots.
void Enemy::EnemyHit() {
    // One free candidate is enough for the loop to end: Reverse and Barrage can take it even when
    // Dispear and Swap have no room.
    if (NoFreeCandidate()) return;
    for (;;) {
        switch (Engine::Random::Range(0, 4)) {
            case 0:
                if (ArrowReverse(WrongHitOnExpiry)) return;
                break;
            case 1:
                if (ArrowBarrage()) return;
                break;
            case 2:
                if (ArrowDispear()) return;
                break;
            default:
                if (ArrowSwap()) return;
                break;
        }
    }
}

}  // namespace Game
