#pragma once
// MusicPlayer: the stage's music. The run track plays while running (and under the tutorial), the
// battle track from the battle on; the switch cross-fades on the phase change. The tracks are songs
// synthesised at load time (assets/audio/*.json with a "song").
#include "platform/audio/AudioClip.h"
#include "platform/core/Component.h"
#include "platform/data/Asset.h"
#include "platform/data/FieldVisitor.h"

namespace Game {

class MusicPlayer : public Engine::Component {
    AR_COMPONENT(MusicPlayer)
  public:
    Engine::Asset<Engine::AudioClip> runMusic;
    Engine::Asset<Engine::AudioClip> battleMusic;
    float volume = 1;
    float fadeSeconds = 1.5f;

    void Reflect(Engine::FieldVisitor& v) override;

  protected:
    void Update() override;
};

}  // namespace Game
