#pragma once
// AudioSource: a component that plays sound through the World's audio device. Its own clip plays on a
// channel of its own (Play restarts it); one-shots overlap freely and leave the source's clip and
// settings alone.
#include "platform/audio/AudioClip.h"
#include "platform/core/Component.h"
#include "platform/data/Asset.h"

namespace Engine {

class AudioDevice;

class AudioSource : public Component {
    AR_COMPONENT(AudioSource)
  public:
    AudioSource() { wantsUpdate_ = false; }

    Asset<AudioClip> clip;
    float volume = 1;  // 0..1; scales one-shots too
    bool playOnAwake = false;
    bool loop = false;

    void Reflect(FieldVisitor& v) override;

    // Plays `clip` once at volume x volumeScale, on top of whatever already plays.
    void PlayOneShot(const AudioClip& oneShot, float volumeScale = 1);
    // Plays the source's own clip from the start (a playing source restarts).
    void Play();
    void Stop();
    bool isPlaying() const;
    // Readies a clip for the mixer so its first play does not pay for the conversion.
    void Preload(const AudioClip& c) const;

  protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

  private:
    AudioDevice* Device(const char* action, const std::string& what);
    bool warnedNoDevice_ = false;
};

}  // namespace Engine
