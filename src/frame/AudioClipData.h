/*
 * Ties a sound's name to its clip and its own volume; SoundManager searches its table by name,
 * takes the first match and plays the clip at that volume.
 */
#pragma once
#include <string>
#include <utility>

#include "platform/audio/AudioClip.h"
#include "platform/data/Asset.h"
#include "platform/data/FieldVisitor.h"

namespace Game {

// One named clip of the sound table, set in the scene.
class AudioClipData {
  public:
    float volume = 1.0f;

    AudioClipData() = default;
    AudioClipData(std::string soundName, Engine::Asset<Engine::AudioClip> clip, float clipVolume = 1.0f)
        : volume(clipVolume), name(std::move(soundName)), audioClip(std::move(clip)) {}

    const std::string& Name() const { return name; }
    // May hold no clip: SoundManager tests it before use, skipping the entry when preloading and
    // throwing when asked to play it.
    const Engine::Asset<Engine::AudioClip>& AudioClip() const { return audioClip; }

    void Reflect(Engine::FieldVisitor& v) {
        v.Field("name", name);
        v.Field("audioClip", audioClip);
        v.Field("volume", volume);
    }

  private:
    std::string name;
    Engine::Asset<Engine::AudioClip> audioClip;
};

}  // namespace Game
