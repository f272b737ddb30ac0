#pragma once
// Sound definitions: the JSON files in assets/audio/ that describe a synthesised effect.
//   {"sampleRate": 44100, "volume": 0.8,
//    "layers": [{"wave": "square", "frequency": 880, "slide": 1, "sustain": 0.05, "decay": 0.1}]}
// Every key of a layer is one SynthLayer field with the same name; "wave" is one of "square", "saw",
// "sine", "noise", "triangle". Unknown keys, wrong types and values out of range are errors that name
// the file and the JSON path.
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "platform/audio/SoundSynth.h"

namespace Engine {

// Throws SceneFault "<file>: <json pointer>: <what>".
SynthSound ParseSoundDefinition(const nlohmann::json& doc, const std::string& file);
// One layer object at `pointer` (the instruments of a song are layers too).
SynthLayer ParseSynthLayer(const nlohmann::json& layer, const std::string& file, const std::string& pointer,
                           int sampleRate);
// The optional "duck" of a definition: the music's level while the sound plays (1: no ducking).
double ParseDuck(const nlohmann::json& doc, const std::string& file);

}  // namespace Engine
