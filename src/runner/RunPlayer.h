#pragma once
#include <string>
#include <vector>

#include "platform/anim/Animator.h"
#include "platform/core/Component.h"
#include "runner/PlayerData.h"

namespace Game {

// The player character. This is the part the battle needs: the published character, its stats, its
// battle death flag and its sprite animator. Flight, physics and contacts come with the runner.
class RunPlayer : public Engine::Component {
    AR_COMPONENT(RunPlayer)
public:
    static inline Engine::Ref<RunPlayer> runPlayer{"RunPlayer.runPlayer"};
    static inline bool PlayerDead = false;
    static inline std::vector<std::string> Skill;

    PlayerData M_data;
    Engine::Ref<Engine::Animator> SpriteAni;

    bool IsDead() const { return isDead_; }
    void SetPlayerIsDead();

    void Reflect(Engine::FieldVisitor& v) override { v.Field("M_data", M_data); }

protected:
    void Awake() override;

private:
    bool isDead_ = false;
};

}  // namespace Game
