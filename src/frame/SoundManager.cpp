#include "frame/SoundManager.h"

namespace Game {

// The clip table and the audio source come with the audio service; until then nothing is played.
void SoundManager::PlaySoundEffect(const std::string&) {}

}  // namespace Game
