#pragma once
// RIFF WAV in memory: 16-bit PCM mono out (what our synthesised clips become for the mixer), and the
// common PCM shapes in (8/16-bit integer or 32-bit float, mono or stereo) so a shipped .wav has a
// length and a sample view.
#include <string>
#include <vector>

namespace Engine {

struct WavData {
    int sampleRate = 0;
    int channels = 0;
    int bitsPerSample = 0;
    std::vector<float> mono;  // channels averaged, -1..1
};

// 16-bit PCM mono; samples are clamped to -1..1 and rounded to the nearest step.
std::string EncodeWav(const std::vector<float>& samples, int sampleRate);
// Throws SceneFault "<file>: <what>" for anything that is not a WAV shape listed above.
WavData DecodeWav(const std::string& bytes, const std::string& file);

}  // namespace Engine
