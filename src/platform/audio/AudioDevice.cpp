/*
 * Turns play requests into mixer calls while keeping enough state to answer without a mixer. Play,
 * PlayOneShot and PlayMusic first record the request, then ask ChunkFor for the clip's chunk, and
 * start nothing on the mixer when it is -1. Sources hold on to a channel given by ChannelFor,
 * while music has two channels of its own so that tracks can cross-fade. Fades and ducking live in
 * music_ and duck_, which AfterLateUpdate moves on each frame and ApplyMusicVolumes multiplies
 * into the channel volumes.
 */
#include "platform/audio/AudioDevice.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "platform/audio/AudioClip.h"
#include "platform/audio/MixerOutput.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"

namespace Engine {

AudioDevice::AudioDevice(World&, Mode mode) : mode_(mode) {
    if (mode_ == Mode::Mixer) {
        mixer_ = std::make_unique<MixerOutput>();
        std::string error;
        if (!mixer_->Open(error)) {
            // Dropping the mixer makes IsOpen false, so later calls take the same silent paths as
            // in Headless mode.
            mixer_.reset();
            Log::Error("audio: the mixer could not open (" + error + "); the game goes on without sound");
        }
    }
}

// Channels are halted before Close, while the mixer can still take the call.
AudioDevice::~AudioDevice() {
    for (auto& [source, state] : sources_)
        if (state.channel >= 0 && mixer_) mixer_->Halt(state.channel);
    sources_.clear();
    for (const MusicTrack& t : music_)
        if (t.channel >= 0 && mixer_) mixer_->Halt(t.channel);
    music_.clear();
    if (mixer_) mixer_->Close();
}

AudioDevice* AudioDevice::Current() {
    return World::HasCurrent() ? World::Current().Find<AudioDevice>() : nullptr;
}

bool AudioDevice::IsOpen() const {
    return mixer_ && mixer_->IsOpen();
}
int AudioDevice::DeviceRate() const {
    return IsOpen() ? mixer_->rate() : 0;
}
int AudioDevice::BufferFrames() const {
    return IsOpen() ? mixer_->bufferFrames() : 0;
}
MixerOutput* AudioDevice::Output() const {
    return IsOpen() ? mixer_.get() : nullptr;
}

double AudioDevice::Now() {
    return World::HasCurrent() ? World::Current().time().unscaledTime : 0;
}

void AudioDevice::Record(const AudioClip& clip, float volume, bool oneShot, bool music) {
    // The volume kept is the one asked for, before the effects or music volume scales it. Without
    // a current World the frame is 0.
    PlayRecord record{World::HasCurrent() ? Time::frameCount() : 0, clip.name(), volume, oneShot, music};
    ++playsTotal_;
    if (playSink_)
        playSink_(record);
    else if (plays_.size() < playLimit_)
        plays_.push_back(std::move(record));
}

int AudioDevice::ChunkFor(const AudioClip& clip) {
    if (!IsOpen() || clip.samples().empty()) return -1;
    if (auto it = chunks_.find(clip.id()); it != chunks_.end()) return it->second;
    std::string error;
    const int chunk = mixer_->AddChunk(clip.ToWav(), error);
    if (chunk < 0) Log::Error("audio: clip '" + clip.name() + "' cannot be played: " + error);
    chunks_[clip.id()] = chunk;  // a failure is remembered, so it is reported once
    return chunk;
}

void AudioDevice::Prepare(const AudioClip& clip) {
    ChunkFor(clip);
}

// Gives the source a mixer channel, or -1 when all are busy. A source keeps its channel after it
// stops, and an idle one loses it only when no unowned channel is left.
int AudioDevice::ChannelFor(const AudioSource& source) {
    // This reference stays valid through the lookups below because std::map does not move its
    // elements.
    SourceState& own = sources_[&source];
    if (own.channel >= 0) return own.channel;
    // A free source channel, else one whose source has finished playing.
    std::vector<const AudioSource*> owner(MixerOutput::kSourceChannels, nullptr);
    for (auto& [src, state] : sources_)
        if (state.channel >= 0) owner[static_cast<std::size_t>(state.channel)] = src;
    for (int ch = 0; ch < MixerOutput::kSourceChannels; ++ch)
        if (!owner[static_cast<std::size_t>(ch)]) return own.channel = ch;
    for (int ch = 0; ch < MixerOutput::kSourceChannels; ++ch) {
        if (mixer_->IsPlaying(ch)) continue;
        SourceState& previous = sources_[owner[static_cast<std::size_t>(ch)]];
        previous.channel = -1;
        // With its channel gone the source is judged by the clock in IsPlaying, where a looping
        // one would otherwise count as playing for good.
        previous.playing = false;
        return own.channel = ch;
    }
    if (!warnedChannels_) {
        warnedChannels_ = true;
        Log::Error("audio: more than " + std::to_string(MixerOutput::kSourceChannels) +
                   " audio sources play at once; the newest ones are not heard");
    }
    return -1;
}

void AudioDevice::PlayOneShot(const AudioClip& clip, float volume) {
    Record(clip, volume, true);
    // A big effect pushes the music down for as long as it sounds.
    if (clip.duck() < 1) Duck(clip.duck(), static_cast<float>(std::max(0.2, clip.length())));
    if (const int chunk = ChunkFor(clip); chunk >= 0) mixer_->PlayOneShot(chunk, volume * effectsVolume_);
}

void AudioDevice::Play(const AudioSource& source, const AudioClip& clip, float volume, bool loop) {
    Record(clip, volume, false);
    SourceState& s = sources_[&source];
    // Set even when no chunk or channel is found, so that IsPlaying can go by the clock: started
    // at 10 with length 2.5, a clip that does not loop counts as playing until 12.5.
    s.startedAt = Now();
    s.length = clip.length();
    s.loop = loop;
    s.playing = true;
    const int chunk = ChunkFor(clip);
    if (chunk < 0) return;
    if (const int channel = ChannelFor(source); channel >= 0)
        mixer_->PlayOnChannel(channel, chunk, volume * effectsVolume_, loop);
}

void AudioDevice::Stop(const AudioSource& source) {
    const auto it = sources_.find(&source);
    if (it == sources_.end()) return;
    it->second.playing = false;
    if (it->second.channel >= 0 && IsOpen()) mixer_->Halt(it->second.channel);
}

bool AudioDevice::IsPlaying(const AudioSource& source) const {
    const auto it = sources_.find(&source);
    if (it == sources_.end()) return false;
    const SourceState& s = it->second;
    if (IsOpen() && s.channel >= 0) return mixer_->IsPlaying(s.channel);
    return s.playing && (s.loop || Now() < s.startedAt + s.length);
}

void AudioDevice::SetMusicVolume(float v) {
    musicVolume_ = std::clamp(v, 0.0f, 1.0f);
    ApplyMusicVolumes();
}

void AudioDevice::SetEffectsVolume(float v) {
    effectsVolume_ = std::clamp(v, 0.0f, 1.0f);
}

void AudioDevice::PlayMusic(const std::shared_ptr<const AudioClip>& clip, float volume, float fadeSeconds) {
    if (!clip) return;
    // A clip that is already fading out does not match, so asking for it again starts it anew as a
    // second track.
    if (!music_.empty() && music_.back().clip == clip && music_.back().fadeSpeed >= 0) return;
    // The older of two tracks already fading goes at once; the playing one fades out.
    if (music_.size() == 2) {
        if (music_.front().channel >= 0 && IsOpen()) mixer_->Halt(music_.front().channel);
        music_.erase(music_.begin());
    }
    // Fade per second: 2 seconds gives 0.5, and no fade time gives 1000, enough to cross the whole
    // range in a frame of 1 ms or more.
    const float speed = fadeSeconds > 0 ? 1.0f / fadeSeconds : 1000.0f;
    for (MusicTrack& t : music_)
        t.fadeSpeed = -speed;
    MusicTrack track;
    track.clip = clip;
    track.volume = std::clamp(volume, 0.0f, 1.0f);
    track.fade = fadeSeconds > 0 ? 0.0f : 1.0f;
    track.fadeSpeed = speed;
    Record(*clip, track.volume, false, true);
    if (const int chunk = ChunkFor(*clip); chunk >= 0) {
        // At most one older track is left here, so taking the music channel it does not use leaves
        // it to fade out undisturbed.
        int used = music_.empty() ? -1 : music_.front().channel;
        track.channel = used == MixerOutput::kFirstMusicChannel ? MixerOutput::kFirstMusicChannel + 1
                                                                : MixerOutput::kFirstMusicChannel;
        // Starts silent; ApplyMusicVolumes sets the real level once the track is in music_.
        mixer_->PlayOnChannel(track.channel, chunk, 0, true);
    }
    music_.push_back(std::move(track));
    ApplyMusicVolumes();
}

void AudioDevice::StopMusic(float fadeSeconds) {
    const float speed = fadeSeconds > 0 ? 1.0f / fadeSeconds : 1000.0f;
    for (MusicTrack& t : music_)
        t.fadeSpeed = -speed;
}

void AudioDevice::Duck(float level, float seconds) {
    // A weaker duck does not raise a deeper one, but it does reset the pace: at 0.2, Duck(0.5, 2)
    // keeps 0.2 and recovers at 0.4 per second.
    duck_ = std::min(duck_, std::clamp(level, 0.0f, 1.0f));
    duckRecovery_ = seconds > 0 ? (1 - duck_) / seconds : 1000.0f;
    ApplyMusicVolumes();
}

const AudioClip* AudioDevice::CurrentMusic() const {
    for (auto it = music_.rbegin(); it != music_.rend(); ++it)
        if (it->fadeSpeed >= 0) return it->clip.get();
    return nullptr;
}

float AudioDevice::MusicLevel() const {
    for (auto it = music_.rbegin(); it != music_.rend(); ++it)
        if (it->fadeSpeed >= 0) return it->fade * duck_;
    return 0;
}

void AudioDevice::ApplyMusicVolumes() {
    if (!IsOpen()) return;
    for (const MusicTrack& t : music_)
        if (t.channel >= 0) mixer_->SetVolume(t.channel, t.volume * t.fade * duck_ * musicVolume_);
}

void AudioDevice::AfterLateUpdate() {
    if (!World::HasCurrent() || (music_.empty() && duck_ >= 1)) return;
    const float dt = World::Current().time().unscaledDeltaTime;
    duck_ = std::min(1.0f, duck_ + duckRecovery_ * dt);
    for (MusicTrack& t : music_)
        t.fade = std::clamp(t.fade + t.fadeSpeed * dt, 0.0f, 1.0f);
    std::erase_if(music_, [&](const MusicTrack& t) {
        // A new track can also have fade 0 at first, so the sign of the speed tells it from one
        // that has finished.
        if (t.fadeSpeed >= 0 || t.fade > 0) return false;
        if (t.channel >= 0 && IsOpen()) mixer_->Halt(t.channel);
        return true;
    });
    ApplyMusicVolumes();
}

void AudioDevice::Forget(const AudioSource& source) {
    // Stop needs the entry to find the channel, so it comes before the erase. Erasing also keeps a
    // later source at the same address from inheriting this state.
    Stop(source);
    sources_.erase(&source);
}

}  // namespace Engine
