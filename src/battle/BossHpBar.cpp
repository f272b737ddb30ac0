#include "battle/BossHpBar.h"

#include "platform/render/UiTweens.h"
#include "platform/task/Awaitables.h"

namespace Game {

void BossHpBar::SetHpBarMoveTo(float x) {
    if (hpTweeen) hpTweeen.Kill(true);
    hpTweeen = Engine::DOFillAmount(*HpBar, x, 0.5f);
    SetDamageBarMoveTo(x).Forget();
}

Engine::Task<> BossHpBar::SetDamageBarMoveTo(float x) {
    if (hasCancellation_) cancellationTokenSource.Cancel();
    cancellationTokenSource = Engine::CancellationTokenSource();
    hasCancellation_ = true;
    const Engine::CancellationToken token = cancellationTokenSource.Token();
    // The wait is polled rather than given the token, so a newer hit ends this one quietly.
    co_await Engine::Delay(500);
    if (token.IsCancellationRequested()) co_return;
    if (damageTween) damageTween.Kill(true);
    damageTween = Engine::DOFillAmount(*DamageBar, x, 0.5f);
}

}  // namespace Game
