/*
 * Looks the audio source up at each call, so no pointer is kept.
 */
#include "frame/TagName.h"

#include "platform/audio/AudioSource.h"
#include "platform/core/GameObject.h"

namespace Game {

void TagName::PlaySoundEffect() {
    if (auto* source = GetComponent<Engine::AudioSource>()) source->Play();
}

}  // namespace Game
