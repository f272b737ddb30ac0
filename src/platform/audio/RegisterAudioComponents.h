#pragma once
// Makes the audio components known to scene files.
namespace Engine {

class ComponentRegistry;

// Registers AudioSource (with "Play" and "Stop" for event lists).
void RegisterAudioComponents(ComponentRegistry& registry);

}  // namespace Engine
