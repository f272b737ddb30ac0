/*
 * Adds AudioSource to the registry and binds two names to its methods that take no arguments.
 */
#include "platform/audio/RegisterAudioComponents.h"

#include "platform/audio/AudioSource.h"
#include "platform/data/ComponentRegistry.h"

namespace Engine {

void RegisterAudioComponents(ComponentRegistry& registry) {
    registry.Register<AudioSource>().Method("Play", &AudioSource::Play).Method("Stop", &AudioSource::Stop);
}

}  // namespace Engine
