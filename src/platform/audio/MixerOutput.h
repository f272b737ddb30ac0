#pragma once
// MixerOutput: the SDL_mixer side of the audio device (SDL stays in the .cpp). 32 channels: the first
// kSourceChannels are kept for audio sources (one per playing source), the rest take one-shots, which
// never queue: a one-shot goes to an idle channel, or replaces the oldest one-shot when all are busy.
// Every call is made on the main thread; nothing calls back into the mixer from the audio thread.
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace Engine {

class MixerOutput {
  public:
    static constexpr int kChannels = 32;
    static constexpr int kSourceChannels = 12;
    // Two music channels after the source channels: the outgoing and the incoming track of a cross-fade.
    static constexpr int kMusicChannels = 2;
    static constexpr int kFirstMusicChannel = kSourceChannels;
    // From a play call to sound leaving the mixer: up to one buffer waiting for the next mix, then the
    // buffer itself. Both must fit.
    static constexpr double kLatencyBudgetSeconds = 0.025;

    MixerOutput() = default;
    ~MixerOutput();
    MixerOutput(const MixerOutput&) = delete;
    MixerOutput& operator=(const MixerOutput&) = delete;

    // Opens the default output (16-bit stereo, 48 kHz unless the device insists on another rate) with
    // the largest power-of-two buffer that keeps the start latency within budget at the rate it got. Only one
    // MixerOutput may be open in the process: SDL_mixer is a single global mixer. False with `error`.
    bool Open(std::string& error);
    void Close();
    bool IsOpen() const { return open_; }
    int rate() const { return rate_; }
    int bufferFrames() const { return bufferFrames_; }
    double BufferSeconds() const { return rate_ > 0 ? static_cast<double>(bufferFrames_) / rate_ : 0; }
    // Largest power of two frames of which two buffers at `rate` fit the latency budget.
    static int BufferFramesFor(int rate);

    // Loads a WAV image into a chunk converted to the output format; -1 with `error`.
    int AddChunk(const std::string& wavBytes, std::string& error);
    // Plays a chunk once at `volume` (0..1) on a one-shot channel; returns the channel.
    int PlayOneShot(int chunk, float volume);
    // Plays a chunk on a source channel (0 .. kSourceChannels-1), replacing what it played.
    void PlayOnChannel(int channel, int chunk, float volume, bool loop);
    void Halt(int channel);
    void SetVolume(int channel, float volume);
    bool IsPlaying(int channel) const;

    // Measurement: the next play stamps `stamp` (steady clock, ns) from the audio thread the first
    // time the mixer mixes its chunk.
    void ArmStartProbe(std::atomic<std::int64_t>* stamp) { probe_ = stamp; }

  private:
    void AttachProbe(int channel);

    bool open_ = false;
    bool subsystem_ = false;
    int rate_ = 0;
    int bufferFrames_ = 0;
    std::vector<void*> chunks_;  // Mix_Chunk*
    std::atomic<std::int64_t>* probe_ = nullptr;
};

}  // namespace Engine
