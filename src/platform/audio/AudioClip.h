#pragma once
// AudioClip: a sound asset. Fields of type Asset<AudioClip> name either a sound definition
// ("audio/ArrowCorrect.json", synthesised when it loads) or a WAV file ("audio/jingle.wav"). The clip's
// name is the file stem. Clips are immutable once made; the audio device turns each into a mixer chunk
// the first time it is played.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Engine {

class AudioClip {
  public:
    // A clip from mono samples (-1..1) at `sampleRate`.
    AudioClip(std::string name, int sampleRate, std::vector<float> samples);

    // The asset loader: ".json" is a sound definition, ".wav" a WAV file. Throws SceneFault naming the
    // file (and, for a definition, the JSON path).
    static std::shared_ptr<AudioClip> LoadFile(const std::string& fullPath, const std::string& relativePath);
    // Synthesises a parsed definition document; `file` is named in errors.
    static AudioClip FromDefinition(std::string name, const std::string& definitionJson,
                                    const std::string& file);
    // Keeps the bytes for the mixer and decodes them for the sample view.
    static AudioClip FromWav(std::string name, std::string bytes, const std::string& file);

    const std::string& name() const { return name_; }
    int sampleRate() const { return sampleRate_; }
    // Mono view of the sound (a stereo file is averaged).
    const std::vector<float>& samples() const { return samples_; }
    double length() const { return sampleRate_ > 0 ? static_cast<double>(samples_.size()) / sampleRate_ : 0; }
    // Unique per loaded clip: what the device keys its converted chunks by.
    std::uint64_t id() const { return id_; }
    // The clip as a RIFF WAV: a WAV file's own bytes, else 16-bit PCM mono.
    std::string ToWav() const;
    // The music's level while this clip plays as a one-shot (1: the music is not ducked).
    float duck() const { return duck_; }

  private:
    std::string name_;
    int sampleRate_ = 0;
    std::vector<float> samples_;
    std::string wavBytes_;  // set for clips loaded from a WAV file
    std::uint64_t id_;
    float duck_ = 1;
};

}  // namespace Engine
