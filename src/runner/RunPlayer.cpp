#include "runner/RunPlayer.h"

#include "platform/core/GameObject.h"

namespace Game {

void RunPlayer::Awake() {
    runPlayer = this;
    M_data.Hp = M_data.MaxHp;
    if (Engine::Transform* sprite = transform().Find("Sprite"))
        SpriteAni = sprite->gameObject().GetComponent<Engine::Animator>();
}

void RunPlayer::SetPlayerIsDead() {
    isDead_ = true;
    SpriteAni->Play("Dead");
}

}  // namespace Game
