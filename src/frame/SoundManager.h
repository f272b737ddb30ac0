#pragma once
#include <string>
#include <vector>

#include "frame/AudioClipData.h"
#include "frame/SingleManager.h"
#include "platform/audio/AudioSource.h"

namespace Game {

// The stage's sound service: plays a named effect from its table as a one-shot on its audio source.
class SoundManager : public SingleManager<SoundManager> {
    AR_COMPONENT(SoundManager)
  public:
    std::vector<AudioClipData> mSounds;
    Engine::Ref<Engine::AudioSource> mSource{"SoundManager.mSource"};

    void Reflect(Engine::FieldVisitor& v) override;

    void PlaySoundEffect(const std::string& soundName);

  protected:
    void Start() override;
};

}  // namespace Game
