/*
 * Builds clips from two kinds of source: JSON definitions are rendered to samples, and WAV bytes
 * are decoded to mono. LoadFile picks the builder by file extension and names the clip, and both
 * builders go through the constructor, which assigns the id. ToWav then gives WAV bytes whichever
 * way the clip was made.
 */
#include "platform/audio/AudioClip.h"

#include <atomic>
#include <cctype>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "platform/audio/SongDefinition.h"
#include "platform/audio/SoundDefinition.h"
#include "platform/audio/SoundSynth.h"
#include "platform/audio/WavFile.h"
#include "platform/data/DataFile.h"

namespace Engine {

namespace {
// Atomic, so clips built on different threads still get different ids.
std::uint64_t NextId() {
    static std::atomic<std::uint64_t> next{1};
    return next++;
}

std::string Lower(std::string s) {
    // tolower is undefined for a negative char, hence the cast through unsigned char.
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}
}  // namespace

// A copied or moved clip keeps its id, since NextId runs only here.
AudioClip::AudioClip(std::string name, int sampleRate, std::vector<float> samples)
    : name_(std::move(name)), sampleRate_(sampleRate), samples_(std::move(samples)), id_(NextId()) {}

std::shared_ptr<AudioClip> AudioClip::LoadFile(const std::string& fullPath, const std::string& relativePath) {
    const std::filesystem::path p(relativePath);
    std::string name = p.stem().string();
    const std::string ext = Lower(p.extension().string());
    if (ext == ".json")
        return std::make_shared<AudioClip>(FromDefinition(std::move(name), ReadTextFile(fullPath), fullPath));
    if (ext == ".wav")
        return std::make_shared<AudioClip>(FromWav(std::move(name), ReadTextFile(fullPath), fullPath));
    throw SceneFault(fullPath + ": not a sound (an audio clip is a .json sound definition or a .wav file)");
}

AudioClip AudioClip::FromDefinition(std::string name, const std::string& definitionJson,
                                    const std::string& file) {
    const auto doc = ParseJsonText(definitionJson, file);
    // A definition with a "song" is music: the pattern sequencer renders one loop of it.
    if (doc.is_object() && doc.contains("song")) {
        int rate = 44100;
        // Refuses a sound definition's keys beside a song as well as misspelt ones.
        for (const auto& [key, value] : doc.items())
            if (key != "song" && key != "comment")
                throw DataFault(file, "/" + key,
                                "unknown key '" + key + "' (a song definition has song, comment)");
        const SynthSong song = ParseSong(doc["song"], file, "/song", rate);
        return AudioClip(std::move(name), rate, Render(song));
    }
    const SynthSound sound = ParseSoundDefinition(doc, file);
    AudioClip clip(std::move(name), sound.sampleRate, Render(sound));
    // Only this branch reads a duck level; a song keeps the default 1 and so does not lower the
    // music.
    clip.duck_ = static_cast<float>(ParseDuck(doc, file));
    return clip;
}

AudioClip AudioClip::FromWav(std::string name, std::string bytes, const std::string& file) {
    WavData wav = DecodeWav(bytes, file);
    if (wav.mono.empty()) throw SceneFault(file + ": the WAV file holds no samples");
    AudioClip clip(std::move(name), wav.sampleRate, std::move(wav.mono));
    // Moved only now, after DecodeWav has read them. These bytes keep the stereo that the mono
    // samples lose.
    clip.wavBytes_ = std::move(bytes);
    return clip;
}

std::string AudioClip::ToWav() const {
    return wavBytes_.empty() ? EncodeWav(samples_, sampleRate_) : wavBytes_;
}

}  // namespace Engine
