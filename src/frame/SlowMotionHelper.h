#pragma once
// SlowMotionHelper: holds the global time scale for a stretch of real time, then puts it back to 1.
// A newer request supersedes an older one that still runs: the older one ends as cancelled, so its
// awaiting caller does not go on past the await.
#include <memory>

#include "platform/core/StaticReset.h"
#include "platform/task/Cancellation.h"
#include "platform/task/Task.h"

namespace Game {

class SlowMotionHelper {
  public:
    SlowMotionHelper() = delete;

    // `duration` in milliseconds of real time; `timeScale` is held meanwhile. Completes once the
    // scale is back at 1; throws Engine::OperationCanceled into the awaiting caller when superseded.
    static Engine::Task<> StartSlowMotion(int duration, float timeScale);

    // Ends a slow motion in progress and puts the time scale back to 1.
    static void Reset();

  private:
    static Engine::Task<> Body(int duration, float timeScale);

    // The latest request's source; null until the first request.
    static inline std::shared_ptr<Engine::CancellationTokenSource> cancellationTokenSource;
    static inline Engine::StaticReset resetToken{Engine::ResetScope::Process,
                                                 [] { cancellationTokenSource.reset(); }};
    // A slow motion still running when a play restarts ends there, and the next play runs at speed.
    static inline Engine::StaticReset resetSlowMotion{Engine::ResetScope::Play,
                                                      [] { SlowMotionHelper::Reset(); }};
};

}  // namespace Game
