#include "frame/MusicPlayer.h"

#include "frame/RunDemoBase.h"
#include "platform/audio/AudioDevice.h"

namespace Game {

void MusicPlayer::Reflect(Engine::FieldVisitor& v) {
    v.Field("runMusic", runMusic);
    v.Field("battleMusic", battleMusic);
    v.Field("volume", volume);
    v.Field("fadeSeconds", fadeSeconds);
}

void MusicPlayer::Update() {
    Engine::AudioDevice* audio = Engine::AudioDevice::Current();
    if (!audio) return;
    // The results keep the battle's track: the play ended there.
    const bool battle = RunDemoBase::status == Status::HitBoss || RunDemoBase::status == Status::wait;
    const auto& track = battle ? battleMusic.Shared() : runMusic.Shared();
    // Asking again for the track that plays does nothing, so a reloaded stage does not restart it.
    if (track) audio->PlayMusic(track, volume, fadeSeconds);
}

}  // namespace Game
