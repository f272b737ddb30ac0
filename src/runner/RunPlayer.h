#pragma once
#include <string>
#include <vector>

#include "platform/anim/Animator.h"
#include "platform/core/Component.h"
#include "platform/core/StaticReset.h"
#include "platform/core/Transform.h"
#include "platform/data/Prefab.h"
#include "platform/fx/ParticleSystem.h"
#include "platform/physics/Rigidbody2D.h"
#include "platform/render/Image.h"
#include "runner/PlayerData.h"

namespace Game {

// The player character of the whole stage: carried right by the stage controller while running, kept
// in the air by the fly control, animated and hurt by the battle. Its contact handlers (items, skills,
// hazards, the level end) and SpawnBloodEffect come with the level's pick-ups and hazards: until then
// the physics messages reach it and change nothing, and the fields they use are plain data.
class RunPlayer : public Engine::Component {
    AR_COMPONENT(RunPlayer)
  public:
    static inline Engine::Ref<RunPlayer> runPlayer{"RunPlayer.runPlayer"};
    static inline bool PlayerDead = false;
    static inline std::vector<std::string> Skill;
    static inline Engine::StaticReset resetPlayer{Engine::ResetScope::Process, [] { runPlayer.Reset(); }};
    static inline Engine::StaticReset resetPlay{Engine::ResetScope::Play, [] {
                                                    PlayerDead = false;
                                                    Skill.clear();
                                                }};

    Engine::Prefab<Engine::ParticleSystem> Effect;
    Engine::Ref<Engine::ParticleSystem> FlyEffect;
    Engine::Prefab<Engine::ParticleSystem> SkillEffect;
    Engine::Ref<Engine::ParticleSystem> TopBuff, MidBuff, LowBuff;
    Engine::Ref<Engine::Rigidbody2D> rigidbody2D{"RunPlayer.rigidbody2D"};
    float FlyPower = 0;
    bool OnGround = false;
    Engine::Ref<Engine::Image> PlayerHp_Bar;
    float Dmgpow = 0;
    PlayerData M_data;
    float RigReduceXY = 0;
    float rayDis = 0;
    Engine::Ref<Engine::Animator> SpriteAni{"RunPlayer.SpriteAni"};
    Engine::Ref<Engine::ParticleSystem> RunEffect{"RunPlayer.RunEffect"};
    Engine::Ref<Engine::Transform> bloodEffectPoint;
    Engine::Ref<Engine::Transform> aimPosition;
    Engine::Prefab<Engine::ParticleSystem> bloodEffect;
    Engine::Ref<Engine::Transform> moveTargetPos;
    bool DmgColdDown = false;

    // Where enemies aim their shots.
    Engine::Transform& AimPosition() const { return *aimPosition; }
    bool IsDead() const { return isDead_; }
    void SetPlayerIsDead();
    // A blood burst at bloodEffectPoint when a shot hurts the character; gone 3 s later.
    void SpawnBloodEffect();

    void Reflect(Engine::FieldVisitor& v) override;

    // The per-frame steps, in the order Update runs them.
    void Player_Input();
    void mobileInPut();
    void PlayerHP();
    void RigControl();
    void OnGroundCheck();
    // The ground ray as a debug line (drawn only with --debug-draw).
    void OnDrawGizmos();

  protected:
    void Awake() override;
    void Update() override;
    void LateUpdate() override;

  private:
    static constexpr float kTriggerPressed = 0.5f;
    bool flyHeld_ = false;  // Space or the pad's fly control, last frame
    void AddFlyForce();
    bool isDead_ = false;
};

}  // namespace Game
