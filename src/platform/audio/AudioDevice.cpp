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
            mixer_.reset();
            Log::Error("audio: the mixer could not open (" + error + "); the game goes on without sound");
        }
    }
}

AudioDevice::~AudioDevice() {
    for (auto& [source, state] : sources_)
        if (state.channel >= 0 && mixer_) mixer_->Halt(state.channel);
    sources_.clear();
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

void AudioDevice::Record(const AudioClip& clip, float volume, bool oneShot) {
    PlayRecord record{World::HasCurrent() ? Time::frameCount() : 0, clip.name(), volume, oneShot};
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

int AudioDevice::ChannelFor(const AudioSource& source) {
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
    if (const int chunk = ChunkFor(clip); chunk >= 0) mixer_->PlayOneShot(chunk, volume);
}

void AudioDevice::Play(const AudioSource& source, const AudioClip& clip, float volume, bool loop) {
    Record(clip, volume, false);
    SourceState& s = sources_[&source];
    s.startedAt = Now();
    s.length = clip.length();
    s.loop = loop;
    s.playing = true;
    const int chunk = ChunkFor(clip);
    if (chunk < 0) return;
    if (const int channel = ChannelFor(source); channel >= 0)
        mixer_->PlayOnChannel(channel, chunk, volume, loop);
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

void AudioDevice::Forget(const AudioSource& source) {
    Stop(source);
    sources_.erase(&source);
}

}  // namespace Engine
