#include "frame/SlowMotionHelper.h"

#include "platform/core/Time.h"
#include "platform/core/World.h"
#include "platform/task/Awaitables.h"

namespace Game {

Engine::Task<> SlowMotionHelper::StartSlowMotion(int duration, float timeScale) {
    if (cancellationTokenSource) cancellationTokenSource->Cancel();
    cancellationTokenSource = std::make_shared<Engine::CancellationTokenSource>();
    // The body's cancellation reaches the caller as the same exception, so it stops at its await.
    co_await Body(duration, timeScale);
}

void SlowMotionHelper::Reset() {
    if (cancellationTokenSource) cancellationTokenSource->Cancel();
    cancellationTokenSource.reset();
    if (Engine::World::HasCurrent()) Engine::Time::SetTimeScale(1);
}

// Runs on the main thread from its first step (tasks start eagerly there), so the time scale is only
// ever changed on it.
Engine::Task<> SlowMotionHelper::Body(int duration, float timeScale) {
    Engine::Time::SetTimeScale(timeScale);
    // Real time: the slowed clock must not stretch the wait itself.
    co_await Engine::Delay(duration, Engine::DelayType::Realtime, cancellationTokenSource->Token());
    Engine::Time::SetTimeScale(1);
}

}  // namespace Game
