#pragma once
// AudioDevice: the engine's sound output, a World system the host creates and attaches.
//   Mode::Mixer     plays through SDL_mixer (the window build). If the mixer cannot open, one error
//                   line is logged and the device goes on silently.
//   Mode::Headless  opens nothing and plays nothing (headless runs, bots, tests).
// In every mode each play is recorded in order with its frame, clip name and volume, so headless runs
// and tests can see what would have been heard. Whether a source is playing follows the mixer when it
// is open, else the clip's length on the World's unscaled clock.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/World.h"

namespace Engine {

class AudioClip;
class AudioSource;
class MixerOutput;

struct PlayRecord {
    std::int64_t frame = 0;  // Time::frameCount() when the play was asked for
    std::string clip;        // the clip's name
    float volume = 0;        // what it plays at, 0..1 (a one-shot: source volume x volume scale)
    bool oneShot = true;     // false: a source playing its own clip
    bool music = false;      // a music track started (PlayMusic)
    bool operator==(const PlayRecord&) const = default;
};

class AudioDevice : public System {
  public:
    enum class Mode { Headless, Mixer };

    // A service of `world` (World::Add<AudioDevice>(mode)): the device that world's audio sources use.
    // The mixer opens here, so its error line goes to that world's log.
    AudioDevice(World& world, Mode mode);
    ~AudioDevice() override;
    AudioDevice(const AudioDevice&) = delete;
    AudioDevice& operator=(const AudioDevice&) = delete;

    // The device of the current World, or null.
    static AudioDevice* Current();

    Mode mode() const { return mode_; }
    // The mixer is open and sound is heard.
    bool IsOpen() const;
    int DeviceRate() const;
    int BufferFrames() const;
    // Null unless the mixer is open.
    MixerOutput* Output() const;

    // Every play asked for goes to the sink when there is one (and is not kept), else into Plays()
    // while it holds fewer than the limit; PlaysTotal() counts them all.
    const std::vector<PlayRecord>& Plays() const { return plays_; }
    void ClearPlays() { plays_.clear(); }
    std::uint64_t PlaysTotal() const { return playsTotal_; }
    void SetPlayLimit(std::size_t limit) { playLimit_ = limit; }
    void SetPlaySink(std::function<void(const PlayRecord&)> sink) { playSink_ = std::move(sink); }

    // The audio source's side. Volumes are final (0..1).
    void PlayOneShot(const AudioClip& clip, float volume);
    void Play(const AudioSource& source, const AudioClip& clip, float volume, bool loop);
    void Stop(const AudioSource& source);
    bool IsPlaying(const AudioSource& source) const;
    // The source is going away: its channel becomes free.
    void Forget(const AudioSource& source);
    // Converts the clip for the mixer now rather than at its first play.
    void Prepare(const AudioClip& clip);

    // The player's volumes, 0..1: music scales the music channels, effects every one-shot and source.
    void SetMusicVolume(float v);
    void SetEffectsVolume(float v);
    float MusicVolume() const { return musicVolume_; }
    float EffectsVolume() const { return effectsVolume_; }

    // Music: one looping track at a time. A new track cross-fades with the one playing over
    // `fadeSeconds` of real time; the same track again does nothing. Recorded as a play with music set.
    void PlayMusic(const std::shared_ptr<const AudioClip>& clip, float volume = 1, float fadeSeconds = 1);
    void StopMusic(float fadeSeconds = 0.5f);
    // Lowers the music to `level` (0..1 of itself) at once, back up over `seconds` of real time.
    void Duck(float level, float seconds);
    // The track that plays (or fades in), or null.
    const AudioClip* CurrentMusic() const;
    // The music's level now, before the player's music volume: the incoming track's fade x the duck.
    float MusicLevel() const;

    void AfterLateUpdate() override;  // advances the fades and the duck on real time

  private:
    struct SourceState {
        int channel = -1;  // mixer channel, when the mixer is open
        double startedAt = 0;
        double length = 0;
        bool loop = false;
        bool playing = false;
    };

    int ChunkFor(const AudioClip& clip);
    int ChannelFor(const AudioSource& source);
    void Record(const AudioClip& clip, float volume, bool oneShot, bool music = false);
    static double Now();

    Mode mode_;
    std::unique_ptr<MixerOutput> mixer_;
    std::vector<PlayRecord> plays_;
    std::uint64_t playsTotal_ = 0;
    std::size_t playLimit_ = kRecordLimit;
    std::function<void(const PlayRecord&)> playSink_;
    std::unordered_map<std::uint64_t, int> chunks_;  // clip id -> mixer chunk (-1: could not convert)
    std::map<const AudioSource*, SourceState> sources_;
    bool warnedChannels_ = false;

    struct MusicTrack {
        std::shared_ptr<const AudioClip> clip;
        float volume = 1;
        float fade = 0;       // 0..1, the cross-fade position of this track
        float fadeSpeed = 0;  // per second; negative fades out
        int channel = -1;
    };
    void ApplyMusicVolumes();
    std::vector<MusicTrack> music_;  // at most two: the outgoing and the incoming track
    float musicVolume_ = 1, effectsVolume_ = 1;
    float duck_ = 1, duckRecovery_ = 0;  // per second back to 1
};

}  // namespace Engine
