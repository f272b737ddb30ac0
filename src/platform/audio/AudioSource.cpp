/*
 * Passes a component's play, stop and query calls on to the current AudioDevice, handing over the
 * source itself so the device can tell whose sound it is. The device is looked up on every call
 * and never stored. Without one, a play logs an error, while stopping, querying and preloading
 * quietly do nothing.
 */
#include "platform/audio/AudioSource.h"

#include <algorithm>

#include "platform/audio/AudioDevice.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/data/FieldVisitor.h"

namespace Engine {

void AudioSource::Reflect(FieldVisitor& v) {
    v.Field("clip", clip);
    v.Field("volume", volume);
    v.Field("playOnAwake", playOnAwake);
    v.Field("loop", loop);
}

AudioDevice* AudioSource::Device(const char* action, const std::string& what) {
    AudioDevice* device = AudioDevice::Current();
    // A World without a device is a host that forgot to attach one: say so once per source rather
    // than on every play.
    if (!device && !warnedNoDevice_) {
        // Nothing resets this flag, so a source reports a missing device once in its lifetime.
        warnedNoDevice_ = true;
        Log::Error("AudioSource on '" + gameObject().name() +
                   "': no audio device is attached to the World; " + action + " '" + what +
                   "' and later sounds are not played");
    }
    return device;
}

void AudioSource::PlayOneShot(const AudioClip& oneShot, float volumeScale) {
    // The product is clamped, not each factor: volume 0.8 with scale 2 plays at 1, and volume 0.5
    // with scale 0.5 at 0.25.
    if (AudioDevice* d = Device("one-shot", oneShot.name()))
        d->PlayOneShot(oneShot, std::clamp(volume * volumeScale, 0.0f, 1.0f));
}

void AudioSource::Play() {
    if (!clip) {
        Log::Error("AudioSource on '" + gameObject().name() + "': Play() with no clip set");
        return;
    }
    if (AudioDevice* d = Device("play", clip->name()))
        d->Play(*this, *clip, std::clamp(volume, 0.0f, 1.0f), loop);
}

void AudioSource::Stop() {
    if (AudioDevice* d = AudioDevice::Current()) d->Stop(*this);
}

bool AudioSource::isPlaying() const {
    const AudioDevice* d = AudioDevice::Current();
    return d && d->IsPlaying(*this);
}

void AudioSource::Preload(const AudioClip& c) const {
    if (AudioDevice* d = AudioDevice::Current()) d->Prepare(c);
}

void AudioSource::OnEnable() {
    if (playOnAwake && clip) Play();
}

void AudioSource::OnDisable() {
    Stop();
}

void AudioSource::OnDestroy() {
    if (AudioDevice* d = AudioDevice::Current()) d->Forget(*this);
}

}  // namespace Engine
