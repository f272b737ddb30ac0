#pragma once
#include <string>
#include <vector>

#include "platform/anim/Animator.h"
#include "platform/core/Component.h"
#include "platform/core/StaticReset.h"
#include "platform/core/Transform.h"
#include "platform/data/Prefab.h"
#include "platform/event/Event.h"
#include "platform/fx/ParticleSystem.h"
#include "platform/physics/Rigidbody2D.h"
#include "platform/render/Image.h"
#include "platform/render/Text.h"
#include "platform/task/Task.h"
#include "runner/PlayerData.h"

namespace Game {

// The player character of the whole stage: carried right by the stage controller while running, kept
// in the air by the fly control, animated and hurt by the battle. Its contacts with the level collect
// items and skills, cost hit points at hazards and, past the level end, grade the run and walk it to
// the battle position.
class RunPlayer : public Engine::Component {
    AR_COMPONENT(RunPlayer)
  public:
    static inline Engine::Ref<RunPlayer> runPlayer{"RunPlayer.runPlayer"};
    static inline bool PlayerDead = false;
    static inline std::vector<std::string> Skill;
    // Raised once the character killed in the run has come to rest (or 2 s after the death): the stage
    // above listens and ends the play, so that a runner death never leaves a frozen screen.
    static inline Engine::Event<> RunnerDeathSettled;
    static inline Engine::StaticReset resetPlayer{Engine::ResetScope::Process, [] {
                                                      runPlayer.Reset();
                                                      RunnerDeathSettled.Clear();
                                                  }};
    // A death or the skills of the last play must not carry into the next one.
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
    // Optional: the hit points as a number beside the bar ("87"), on every stage that shows the bar.
    Engine::Ref<Engine::Text> PlayerHp_Text;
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

    // The contact handlers, called by the physics engine after each step.
    void OnTriggerEnter2D(Engine::Collider2D* other) override;
    void OnCollisionEnter2D(const Engine::Collision2D& collision) override;
    void OnCollisionExit2D(const Engine::Collision2D& collision) override;
    void OnTriggerExit2D(Engine::Collider2D* other) override;

    // The run's points (0 to 10): the item grade plus the health grade.
    static int Point(float getItem, float maxItem, int hp, int maxHp);
    // The level-end bonus of a grade: the attack and defence factors and which effect it starts
    // (0 none, 1 LowBuff, 2 MidBuff, 3 TopBuff).
    struct Bonus {
        float atk = 1, def = 1;
        int effect = 0;
    };
    static Bonus BonusFor(int point);

    // The hazard cooldown: green for 1.5 s of game time, hazards ignored meanwhile.
    Engine::Task<> ColdDownStart();
    // The tint of the character's own sprite renderer.
    Engine::Color Tint() const;

    // The per-frame steps, in the order Update runs them.
    void Player_Input();
    void mobileInPut();
    void PlayerHP();
    void RigControl();
    void OnGroundCheck();
    void HoldBattlePlace();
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
    void ItemCollected(Engine::GameObject& item);
    void SkillCollected(Engine::GameObject& pickup, const std::string& label);
    // A "RayDead" hazard: `damage` points, a knock-back force when `push`.
    void HazardHit(const Engine::Collider2D& hazard, int damage, bool push);
    void LevelEnd();
    void SetTint(Engine::Color c);
    Engine::Task<> SettleAfterDeath();
    bool isDead_ = false;
};

}  // namespace Game
