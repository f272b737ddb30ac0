#include "frame/SoundManager.h"

#include "platform/core/Log.h"

namespace Game {

void SoundManager::Reflect(Engine::FieldVisitor& v) {
    v.Field("mSounds", mSounds);
    v.Field("mSource", mSource);
}

void SoundManager::Start() {
    // Convert the whole table up front, so no effect waits for its conversion at its first play.
    if (!mSource) return;
    for (const AudioClipData& entry : mSounds)
        if (entry.AudioClip()) mSource->Preload(*entry.AudioClip());
}

void SoundManager::PlaySoundEffect(std::string_view soundName) {
    const AudioClipData* found = nullptr;
    for (const AudioClipData& entry : mSounds) {
        if (entry.Name() == soundName) {
            found = &entry;
            break;
        }
    }
    // A name the table lacks is a scene-data slip, not a reason to stop the battle: say which name and
    // play nothing. With the shipped table the game never asks for one.
    if (!found) {
        Engine::Log::Error("SoundManager: no sound named '" + std::string(soundName) + "'");
        return;
    }
    if (!found->AudioClip())
        throw Engine::SceneFault("SoundManager.mSounds: the entry '" + std::string(soundName) +
                                 "' has no audioClip");
    mSource->PlayOneShot(*found->AudioClip(), found->volume);
}

}  // namespace Game
