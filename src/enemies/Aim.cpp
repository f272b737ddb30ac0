#include "enemies/Aim.h"

#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/tween/TransformTweens.h"
#include "runner/RunPlayer.h"

namespace Game {

void Aim::Reflect(Engine::FieldVisitor& v) {
    v.Field("ani", ani);
    v.Field("fadeCurve", fadeCurve);
    v.Field("spriteRenderer", spriteRenderer);
    v.Field("aimBreakEffect", aimBreakEffect);
}

void Aim::SetAlpha(float alpha) {
    if (spriteRenderer) spriteRenderer->color.a = alpha;
}

Engine::Task<> Aim::StartAiming(Engine::Transform& origanPosition, Engine::Transform& target,
                                float aimingCostTime, std::function<void()> onCompleteCallBack) {
    aimed_ = true;
    SetAlpha(1);
    transform().SetPosition(origanPosition.position());
    aimingSuccessful = false;
    // Read once: the aim goes to where the character was when the run began.
    moveTween = Engine::DOMove(transform(), target.position(), aimingCostTime * 0.7f);
    moveTween.SetLink(*this).OnComplete(
        [this, aimingCostTime, onCompleteCallBack = std::move(onCompleteCallBack)] {
            SetAlpha(0);
            moveTween = Engine::DOTweenTo(
                this, [this] { return spriteRenderer ? spriteRenderer->color.a : 1.0f; },
                [this](float a) { SetAlpha(a); }, 1.0f, aimingCostTime * 0.3f);
            moveTween.SetEase(fadeCurve);
            moveTween.OnComplete([this] { aimingSuccessful = true; });
            // Runs on a natural end (after the completion step) and on a break; only a landed fade hits.
            moveTween.OnKill([this, onCompleteCallBack] {
                if (!aimingSuccessful) return;
                SetAlpha(1);
                if (onCompleteCallBack) onCompleteCallBack();
                moveTween.Kill(true);
            });
        });
    co_return;
}

void Aim::BreakAiming() {
    SetAlpha(1);
    if (aimBreakEffect) {
        Engine::ParticleSystem* effect = Engine::Instantiate(aimBreakEffect);
        effect->transform().SetPosition(transform().position());
        Engine::Destroy(&effect->gameObject(), 3);
    }
    aimingSuccessful = false;
    moveTween.Kill(false);
}

void Aim::LateUpdate() {
    if (!spriteRenderer) return;
    const RunPlayer* player = RunPlayer::runPlayer.Get();
    // A run under way when the character dies still lands, unseen: the battle is over.
    const bool shown = aimed_ && !(player && player->IsDead());
    if (spriteRenderer->Enabled() != shown) spriteRenderer->SetEnabled(shown);
}

void Aim::SetActive(bool value) {
    gameObject().SetActive(value);
}

}  // namespace Game
