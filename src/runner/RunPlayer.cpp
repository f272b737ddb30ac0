#include "runner/RunPlayer.h"

#include "frame/RunDemoBase.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/core/World.h"
#include "platform/input/Input.h"
#include "platform/physics/Collider2D.h"
#include "platform/physics/Physics2D.h"
#include "platform/render/Gizmos.h"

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

void RunPlayer::OnGroundCheck() {
    if (RunDemoBase::status == Status::HitBoss) {
        if (RunEffect->IsPlaying()) RunEffect->Stop();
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
