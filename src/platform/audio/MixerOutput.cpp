/*
 * Opens SDL_mixer, keeps the loaded chunks and starts them on channels. Open settles the rate and
 * buffer size and divides the channels; until it succeeds, adding and playing chunks are refused.
 * AddChunk returns an index that the play calls take. Each play sets the volume and attaches any
 * armed probe on an idle channel before it starts the chunk.
 */
#include "platform/audio/MixerOutput.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace Engine {

namespace {

constexpr int kOneShotGroup = 1;
constexpr int kPreferredRate = 48000;
bool g_mixerTaken = false;

Mix_Chunk* AsChunk(void* p) {
    return static_cast<Mix_Chunk*>(p);
}

// Maps 0..1 onto SDL_mixer's scale of 0 to 128: 0.5 gives 64, and values outside the range are
// clamped first.
int ToMixVolume(float volume) {
    return static_cast<int>(std::lround(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME));
}

// Runs on the audio thread for each buffer mixed on the channel. The exchange succeeds only while
// the stamp is still 0, so later buffers leave the first time in place. The stamp must live as
// long as the channel can play.
void StampFirstMix(int, void*, int, void* udata) {
    auto* stamp = static_cast<std::atomic<std::int64_t>*>(udata);
    std::int64_t expected = 0;
    const std::int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                 std::chrono::steady_clock::now().time_since_epoch())
                                 .count();
    stamp->compare_exchange_strong(expected, now);
}

}  // namespace

MixerOutput::~MixerOutput() {
    Close();
}

// Doubles from 64 while two buffers of the next size still fit. At 48000 Hz, 512 frames take 2 x
// 10.7 = 21.3 ms and 1024 would take 42.7 ms, so the result is 512. The result never goes below
// 64, even at a rate where that exceeds the budget.
int MixerOutput::BufferFramesFor(int rate) {
    int frames = 64;
    while (2.0 * (frames * 2) / rate <= kLatencyBudgetSeconds)
        frames *= 2;
    return frames;
}

bool MixerOutput::Open(std::string& error) {
    if (open_) return true;
    if (g_mixerTaken) {
        error = "the mixer is already open for another audio device";
        return false;
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = std::string("SDL audio: ") + SDL_GetError();
        return false;
    }
    // Tracked apart from open_ because SDL counts subsystem inits and each one needs its own quit.
    subsystem_ = true;
    int frames = BufferFramesFor(kPreferredRate);
    if (Mix_OpenAudioDevice(kPreferredRate, AUDIO_S16SYS, 2, frames, nullptr,
                            SDL_AUDIO_ALLOW_FREQUENCY_CHANGE) != 0) {
        error = std::string("SDL_mixer: ") + Mix_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        subsystem_ = false;
        return false;
    }
    int rate = 0, channels = 0;
    Uint16 format = 0;
    Mix_QuerySpec(&rate, &format, &channels);
    // A device running at 44100 Hz also gets 512 frames and stays open; one at 96000 Hz gets 1024
    // and is reopened.
    if (BufferFramesFor(rate) != frames) {
        // The device took another rate: keep the latency budget at the rate it runs.
        Mix_CloseAudio();
        frames = BufferFramesFor(rate);
        // With no changes allowed, SDL converts to the requested rate if it must, so the buffer
        // size worked out for that rate still holds.
        if (Mix_OpenAudioDevice(rate, AUDIO_S16SYS, 2, frames, nullptr, 0) != 0) {
            error = std::string("SDL_mixer: ") + Mix_GetError();
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            subsystem_ = false;
            return false;
        }
        Mix_QuerySpec(&rate, &format, &channels);
    }
    // Channels 0-11 go to sources, 12-13 to music and 14-31 to one-shots. Reserving the first 14
    // keeps SDL_mixer from picking them when asked for any free channel, and the group limits the
    // one-shot search to the last 18.
    Mix_AllocateChannels(kChannels);
    Mix_ReserveChannels(kSourceChannels + kMusicChannels);
    Mix_GroupChannels(kSourceChannels + kMusicChannels, kChannels - 1, kOneShotGroup);
    rate_ = rate;
    bufferFrames_ = frames;
    open_ = true;
    g_mixerTaken = true;
    return true;
}

void MixerOutput::Close() {
    if (open_) {
        // Channels point at the chunks they play, so everything is halted before the chunks are
        // freed, and the mixer closes last.
        Mix_HaltChannel(-1);
        for (void* c : chunks_)
            Mix_FreeChunk(AsChunk(c));
        chunks_.clear();
        Mix_CloseAudio();
        open_ = false;
        g_mixerTaken = false;
    }
    if (subsystem_) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        subsystem_ = false;
    }
}

int MixerOutput::AddChunk(const std::string& wavBytes, std::string& error) {
    if (!open_) {
        error = "the mixer is not open";
        return -1;
    }
    SDL_RWops* rw = SDL_RWFromConstMem(wavBytes.data(), static_cast<int>(wavBytes.size()));
    if (!rw) {
        error = SDL_GetError();
        return -1;
    }
    // The 1 makes the loader close the stream, on failure too. The samples end up in the chunk's
    // own memory, so wavBytes is needed only during this call.
    Mix_Chunk* chunk = Mix_LoadWAV_RW(rw, 1);
    if (!chunk) {
        error = Mix_GetError();
        return -1;
    }
    // Chunks are only appended until Close clears the list, so an index stays good until then and
    // must not be used after it.
    chunks_.push_back(chunk);
    return static_cast<int>(chunks_.size()) - 1;
}

void MixerOutput::AttachProbe(int channel) {
    if (!probe_) return;
    // Effects are dropped when a channel finishes, so the channel must be idle here and the probe goes
    // on before the chunk does: the first mix of the chunk then runs it.
    Mix_RegisterEffect(channel, StampFirstMix, nullptr, probe_);
    // Cleared so that only one play carries the probe.
    probe_ = nullptr;
}

int MixerOutput::PlayOneShot(int chunk, float volume) {
    // Also turns away the -1 that a failed AddChunk returns.
    if (!open_ || chunk < 0 || chunk >= static_cast<int>(chunks_.size())) return -1;
    int channel = Mix_GroupAvailable(kOneShotGroup);
    if (channel < 0) {
        channel = Mix_GroupOldest(kOneShotGroup);
        if (channel < 0) return -1;
        Mix_HaltChannel(channel);
    }
    // The channel's volume, not the chunk's: other one-shots of the same clip keep theirs.
    Mix_Volume(channel, ToMixVolume(volume));
    AttachProbe(channel);
    return Mix_PlayChannel(channel, AsChunk(chunks_[static_cast<std::size_t>(chunk)]), 0);
}

void MixerOutput::PlayOnChannel(int channel, int chunk, float volume, bool loop) {
    if (!open_ || chunk < 0 || chunk >= static_cast<int>(chunks_.size())) return;
    Mix_HaltChannel(channel);
    Mix_Volume(channel, ToMixVolume(volume));
    AttachProbe(channel);
    // A loop count of -1 repeats until the channel is halted; 0 plays the chunk once.
    Mix_PlayChannel(channel, AsChunk(chunks_[static_cast<std::size_t>(chunk)]), loop ? -1 : 0);
}

void MixerOutput::SetVolume(int channel, float volume) {
    if (open_) Mix_Volume(channel, ToMixVolume(volume));
}

void MixerOutput::Halt(int channel) {
    if (open_) Mix_HaltChannel(channel);
}

bool MixerOutput::IsPlaying(int channel) const {
    return open_ && Mix_Playing(channel) != 0;
}

}  // namespace Engine
