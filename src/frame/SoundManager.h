#pragma once
#include <string>
#include <string_view>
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

    // A view, so that a name longer than a short string (say "EnemyShieldBreak") costs no allocation.
    void PlaySoundEffect(std::string_view soundName);

  protected:
    void Start() override;
};

}  // namespace Game
