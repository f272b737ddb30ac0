#include "frame/TransitionUI.h"

#include "platform/task/Awaitables.h"

namespace Game {

Engine::Task<> TransitionUI::OpenAni() {
    co_await PlayUntilStopped(OPENANI);
}

Engine::Task<> TransitionUI::CloseAni() {
    co_await PlayUntilStopped(CLOSEANI);
}

// Waits on the whole player, not on the one clip: a second call replaces the first clip on the same
// layer, and both callers go on together once the player is idle.
bool TransitionUI::Covering() const {
    return last_ != OPENANI || (_animation && _animation->IsPlaying());
}

Engine::Task<> TransitionUI::PlayUntilStopped(const char* clipName) {
    last_ = clipName;
    _animation->Play(clipName);
    while (_animation->IsPlaying())
        co_await Engine::NextFrame();
}

}  // namespace Game
