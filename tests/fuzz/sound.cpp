// Sound definitions on any bytes: a clip of at most ten seconds, or a SceneFault naming the file.
#include <cmath>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "platform/audio/AudioClip.h"
#include "platform/core/Object.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        const Engine::AudioClip clip =
            Engine::AudioClip::FromDefinition("fuzz", Fuzz::Text(data, size), "audio/fuzz.json");
        Fuzz::Check(clip.samples().size() <= 10u * 48000u + 48000u, "a sound lasts at most ten seconds");
        for (float s : clip.samples())
            Fuzz::Check(std::isfinite(s), "samples are numbers");
    } catch (const Engine::SceneFault& e) {
        Fuzz::Check(std::string(e.what()).rfind("audio/fuzz.json: ", 0) == 0, "the error names the file");
    }
    return 0;
}
