#pragma once
#include <string>

#include "frame/SingleManager.h"

namespace Game {

// Plays named sound effects.
class SoundManager : public SingleManager<SoundManager> {
    AR_COMPONENT(SoundManager)
public:
    void PlaySoundEffect(const std::string& soundName);
};

}  // namespace Game
