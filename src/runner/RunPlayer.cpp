#include "runner/RunPlayer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "frame/RunDemoBase.h"
#include "frame/TagName.h"
#include "platform/anim/Animation.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/core/World.h"
#include "platform/input/Input.h"
#include "platform/physics/Collider2D.h"
#include "platform/physics/Collision2D.h"
#include "platform/physics/Physics2D.h"
#include "platform/render/Gizmos.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/task/Awaitables.h"
#include "platform/tween/TransformTweens.h"
#include "runner/UI_InRunningManager.h"

namespace Game {

void RunPlayer::Reflect(Engine::FieldVisitor& v) {
    v.Field("Effect", Effect);
    v.Field("FlyEffect", FlyEffect);
    v.Field("SkillEffect", SkillEffect);
    v.Field("TopBuff", TopBuff);
    v.Field("MidBuff", MidBuff);
    v.Field("LowBuff", LowBuff);
    v.Field("FlyPower", FlyPower);
    v.Field("PlayerHp_Bar", PlayerHp_Bar);
    v.Field("PlayerHp_Text", PlayerHp_Text);
    v.Field("Dmgpow", Dmgpow);
    v.Field("M_data", M_data);
    v.Field("RigReduceXY", RigReduceXY);
    v.Field("rayDis", rayDis);
    v.Field("bloodEffectPoint", bloodEffectPoint);
    v.Field("aimPosition", aimPosition);
    v.Field("bloodEffect", bloodEffect);
    v.Field("moveTargetPos", moveTargetPos);
    // The HP bar divides by it.
    if (v.IsReading() && M_data.MaxHp <= 0)
        throw Engine::SceneFault("RunPlayer.M_data.MaxHp must be above 0");
}

void RunPlayer::Awake() {
    rigidbody2D = GetComponent<Engine::Rigidbody2D>();
    runPlayer = this;
    M_data.Hp = M_data.MaxHp;
    // The animator sits on the character itself, where the scene can bind its clip events.
    SpriteAni = GetComponent<Engine::Animator>();
    if (Engine::Transform* sprite = transform().Find("Sprite"); !SpriteAni && sprite)
        SpriteAni = sprite->gameObject().GetComponent<Engine::Animator>();
    if (Engine::Transform* smoke = transform().Find("RunSmoke"))
        RunEffect = smoke->gameObject().GetComponent<Engine::ParticleSystem>();
}

void RunPlayer::Update() {
    Player_Input();
    PlayerHP();
    RigControl();
    OnGroundCheck();
}

void RunPlayer::LateUpdate() {
    if (Engine::Gizmos::Enabled()) OnDrawGizmos();
}

void RunPlayer::AddFlyForce() {
    // Added once per rendered frame in the continuous mode: Box2D spends it over the next step.
    rigidbody2D->AddForce(Engine::Vector2{0, 1} * FlyPower * Engine::Time::deltaTime(),
                          Engine::ForceMode2D::Force);
}

void RunPlayer::Player_Input() {
    if (PlayerDead || RunDemoBase::status == Status::HitBoss) {
        if (FlyEffect->IsPlaying()) FlyEffect->Stop();
        return;
    }
    // A pad's A button or right trigger is a second Space: together they fly as one.
    using Engine::Input;
    const bool pad = Input::GetPadButton(Engine::PadButton::A) ||
                     Input::GetPadAxis(Engine::PadAxis::RightTrigger) > kTriggerPressed;
    const bool held = Input::GetKey(Engine::KeyCode::Space) || pad;
    if (held) AddFlyForce();
    if (held && !flyHeld_) FlyEffect->Play();
    if (!held && flyHeld_) FlyEffect->Stop();
    flyHeld_ = held;
    mobileInPut();
}

void RunPlayer::mobileInPut() {
    if (Engine::Input::platform() != Engine::PlatformKind::Phone) return;
    if (Engine::Input::touchCount() == 1) {
        AddFlyForce();
        FlyEffect->Play();
    } else if (FlyEffect->IsPlaying()) {
        FlyEffect->Stop();
    }
}

void RunPlayer::PlayerHP() {
    PlayerHp_Bar->SetFillAmount(static_cast<float>(M_data.Hp) / static_cast<float>(M_data.MaxHp));
    if (Engine::Text* label = PlayerHp_Text.Get()) {
        // A hit past death takes Hp below 0; the number stops at 0 like the bar.
        const std::string hp = std::to_string(std::max(0, M_data.Hp));
        if (label->text() != hp) label->SetText(hp);
    }
}

void RunPlayer::RigControl() {
    const float step = RigReduceXY * Engine::Time::deltaTime();
    Engine::Vector2 v = rigidbody2D->velocity();
    if (v.x > 0) {
        v.x -= step;
        rigidbody2D->SetVelocity(v.x < 0 ? Engine::Vector2{0, 0} : v);
    }
    v = rigidbody2D->velocity();
    if (v.x < 0) {
        v.x += step;
        rigidbody2D->SetVelocity(v.x > 0 ? Engine::Vector2{0, 0} : v);
    }
}

// In the battle the character stands still: a defeated enemy's flying parts weigh far more than it
// and would shove it (and the camera that follows it) back along the level.
void RunPlayer::HoldBattlePlace() {
    if (rigidbody2D->isKinematic()) return;
    rigidbody2D->SetVelocity({0, 0});
    rigidbody2D->SetKinematic(true);
}

void RunPlayer::OnGroundCheck() {
    if (RunDemoBase::status == Status::HitBoss) {
        if (RunEffect->IsPlaying()) RunEffect->Stop();
        HoldBattlePlace();
        return;
    }
    if (RunDemoBase::status != Status::Run) return;
    const Engine::Vector2 from = transform().position().XY();
    OnGround = false;
    for (const Engine::RaycastHit2D& hit : Engine::Physics2D::RaycastAll(from, -transform().up(), rayDis))
        if (hit.collider->gameObject().CompareTag("Ground")) OnGround = true;
    SpriteAni->SetBool("OnGround", OnGround);
    if (OnGround) {
        if (!RunEffect->IsPlaying()) RunEffect->Play();
    } else if (RunEffect->IsPlaying()) {
        RunEffect->Stop();
    }
}

void RunPlayer::OnDrawGizmos() {
    const Engine::Vector3 from = transform().position();
    const Engine::Vector2 down = -transform().up();
    Engine::Gizmos::DrawLine(from, from + Engine::Vector3(down * rayDis),
                             Engine::Color{1.0f, 0.3f, 0.43f, 1});
}

void RunPlayer::SpawnBloodEffect() {
    if (!bloodEffect) return;
    Engine::ParticleSystem* blood = Engine::Instantiate(bloodEffect);
    if (bloodEffectPoint) blood->transform().SetPosition(bloodEffectPoint->position());
    // The template plays on its own when created.
    Engine::Destroy(&blood->gameObject(), 3);
}

void RunPlayer::SetPlayerIsDead() {
    isDead_ = true;
    SpriteAni->Play("Dead");
}

}  // namespace Game

namespace Game {

namespace {

const std::string* LabelOf(const Engine::GameObject& go) {
    const TagName* label = go.GetComponent<TagName>();
    return label ? &label->m_TagName : nullptr;
}

std::string VectorText(Engine::Vector3 v) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "(%.2f, %.2f, %.2f)", v.x, v.y, v.z);
    return buf;
}

// Products of whole stats by the bonus factors, in whole numbers: a product that is whole to seven
// significant digits (float rounding aside) converts exactly, any other is rounded to the nearest.
std::int32_t Whole(float value) {
    return static_cast<std::int32_t>(std::lround(value));
}

}  // namespace

void RunPlayer::OnTriggerEnter2D(Engine::Collider2D* other) {
    Engine::GameObject& go = other->gameObject();
    const std::string* label = LabelOf(go);
    if (!label) return;
    if (*label == "Item1") {
        ItemCollected(go);
    } else if (*label == "RayDead") {
        if (!DmgColdDown) HazardHit(*other, 1, false);
    } else if (label->find("Skill") != std::string::npos) {
        SkillCollected(go, *label);
    }
}

void RunPlayer::OnCollisionEnter2D(const Engine::Collision2D& collision) {
    const std::string* label = LabelOf(collision.gameObject());
    if (label && *label == "RayDead" && !DmgColdDown) HazardHit(*collision.collider, 100, true);
}

void RunPlayer::OnCollisionExit2D(const Engine::Collision2D&) {}

void RunPlayer::OnTriggerExit2D(Engine::Collider2D* other) {
    Engine::GameObject& go = other->gameObject();
    if (go.name() == "LvEnd") LevelEnd();
    // The object may have gone in the level end's steps; the hazard test still reads its label.
    const std::string* label = LabelOf(go);
    if (label && *label == "RayDead" && !DmgColdDown) HazardHit(*other, 100, true);
}

void RunPlayer::ItemCollected(Engine::GameObject& item) {
    // The item's own pick-up clip hides it and switches its trigger off, so it counts once.
    Engine::Animation* pickup = item.GetComponent<Engine::Animation>();
    if (!pickup) throw Engine::SceneFault("item '" + item.Path() + "' has no Animation for its pick-up clip");
    pickup->Play();
    if (Effect) {
        Engine::ParticleSystem* fx = Engine::Instantiate(Effect);
        fx->transform().SetPosition(transform().position());
        fx->Play();
        Engine::Destroy(&fx->gameObject(), 2);
    }
    RunDemoBase::runDemo->GetItem += 1;
    UI_InRunningManager::inRunningManager->SetItemBar();
}

void RunPlayer::SkillCollected(Engine::GameObject& pickup, const std::string& label) {
    Skill.push_back(label);
    Engine::Destroy(&pickup);
    if (SkillEffect) {
        Engine::ParticleSystem* fx = Engine::Instantiate(SkillEffect);
        fx->transform().SetPosition(transform().position());
        fx->Play();
    }
}

void RunPlayer::HazardHit(const Engine::Collider2D& hazard, int damage, bool push) {
    // Tested and set in the same call: two hazards in one step cost damage once.
    ColdDownStart().Forget();
    M_data.Hp -= damage;
    if (M_data.Hp <= 0) {
        SetTint(Engine::Color{0, 0, 0, 1});
        if (!PlayerDead) {
            PlayerDead = true;
            SettleAfterDeath().Forget();
        }
    }
    const Engine::Vector3 at = transform().position();
    const Engine::Vector2 closest = Engine::Physics2D::ClosestPoint(at.XY(), hazard);
    rigidbody2D->SetVelocity({0, 0});
    if (push) rigidbody2D->AddForce((at.XY() - closest) * Dmgpow, Engine::ForceMode2D::Force);
    Engine::Vector3 d = at - Engine::Vector3{closest.x, closest.y, 0};
    const float len = d.Magnitude();
    d = len > 0.00001f ? d * (1.0f / len) : Engine::Vector3{0, 0, 0};
    Engine::Log::Info("反彈方向" + VectorText(d));
    if (d.y < -0.2f)
        SpriteAni->SetTrigger("HitHead");
    else if (d.y > 0.2f)
        SpriteAni->SetTrigger("HitFoot");
    else
        SpriteAni->SetTrigger("Hit");
}

Engine::Task<> RunPlayer::ColdDownStart() {
    DmgColdDown = true;
    SetTint(Engine::Color{0, 1, 0, 1});
    co_await Engine::Delay(1500);
    SetTint(Engine::Color::White());
    DmgColdDown = false;
}

Engine::Task<> RunPlayer::SettleAfterDeath() {
    const float diedAt = Engine::Time::time();
    // The hit itself stops the body; give the knock-back a moment to act before asking for rest.
    co_await Engine::Delay(250);
    co_await Engine::WaitUntil([this, diedAt] {
        const Engine::Vector2 v = rigidbody2D->velocity();
        return std::hypot(v.x, v.y) < 0.05f || Engine::Time::time() - diedAt >= 2.0f;
    });
    RunnerDeathSettled.Raise();
}

int RunPlayer::Point(float getItem, float maxItem, int hp, int maxHp) {
    const float r = getItem / maxItem;  // MaxItem 0 gives NaN or infinity: no grade below matches 6
    int item = 0;
    if (r == 1.0f)
        item = 6;
    else if (r > 0.75f)
        item = 4;
    else if (r > 0.5f)
        item = 3;
    else if (r > 0.25f)
        item = 2;
    else if (r > 0)
        item = 1;
    const float h = static_cast<float>(hp) / static_cast<float>(maxHp);
    int health = 0;
    if (h == 1.0f)
        health = 4;
    else if (h > 0.5f)
        health = 2;
    else if (h > 0)
        health = 1;
    return item + health;
}

RunPlayer::Bonus RunPlayer::BonusFor(int point) {
    if (point >= 10) return {1.3f, 1.1f, 3};
    if (point >= 8) return {1.2f, 1, 3};
    if (point >= 5) return {1.15f, 1, 2};
    if (point >= 3) return {1.1f, 1, 1};
    return {};
}

void RunPlayer::LevelEnd() {
    // The gate ends the run, once the run is on: a character carried back across it in the battle or
    // after a death (a defeated enemy's flying parts shoved it so) would hide the results panel and
    // walk a dead hero into a new battle, where no restart can be reached.
    if (PlayerDead || IsDead() || RunDemoBase::status == Status::HitBoss) return;
    RunDemoBase& demo = *RunDemoBase::runDemo;
    demo.StartHit = true;
    demo.UI_Swich_HitBoss();
    const float atk = static_cast<float>(M_data.Atk), def = static_cast<float>(M_data.Def);
    const Bonus bonus = BonusFor(Point(demo.GetItem, demo.MaxItem, M_data.Hp, M_data.MaxHp));
    if (bonus.effect == 3) TopBuff->Play();
    if (bonus.effect == 2) MidBuff->Play();
    if (bonus.effect == 1) LowBuff->Play();
    M_data.NowAtk = Whole(atk * bonus.atk);
    M_data.NowDef = Whole(def * bonus.def);
    Engine::DOMove(transform(), moveTargetPos->position(), 3).OnComplete([this] {
        SpriteAni->Play("Atk1Idle");
        RunDemoBase::status = Status::HitBoss;
    });
}

Engine::Color RunPlayer::Tint() const {
    const Engine::SpriteRenderer* sprite = GetComponent<Engine::SpriteRenderer>();
    return sprite ? sprite->color : Engine::Color::White();
}

void RunPlayer::SetTint(Engine::Color c) {
    if (Engine::SpriteRenderer* sprite = GetComponent<Engine::SpriteRenderer>()) sprite->color = c;
}

}  // namespace Game
