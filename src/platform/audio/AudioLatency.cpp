/*
 * Measures how long a one-shot takes from the play call to its first mix by running a real mixer
 * inside a temporary World. Each trial arms a probe on the MixerOutput, plays a short blip through
 * an AudioSource, and waits for the audio thread to write a time into that trial's stamp. The
 * probe has to be armed before the play, because the play call is what attaches it to a channel.
 */
#include "platform/audio/AudioLatency.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioDevice.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/MixerOutput.h"
#include "platform/audio/SoundSynth.h"
#include "platform/core/World.h"

namespace Engine {

namespace {
std::int64_t NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
}  // namespace

AudioLatencyFigures MeasureAudioStartLatency(int trials) {
    AudioLatencyFigures f;
    World world;
    world.logEcho = false;
    world.SetBuildList({"(audio latency)"});
    world.SetSceneLoader([](Scene&, const std::string&) {});
    world.LoadSceneNow(0);
    AudioDevice& device = world.Add<AudioDevice>(AudioDevice::Mode::Mixer);
    MixerOutput* out = device.Output();
    if (!out) {
        f.error = world.logLines().empty() ? "the mixer did not open" : world.logLines().back().text;
        return f;
    }
    f.deviceRate = out->rate();
    f.bufferFrames = out->bufferFrames();
    f.bufferMs = out->BufferSeconds() * 1000;

    SynthSound blip;
    blip.layers.push_back({.wave = Waveform::Sine, .sustain = 0.01, .decay = 0.02, .frequency = 1000});
    const AudioClip clip("latency blip", blip.sampleRate, Render(blip));
    AudioSource* source = world.CreateObject("latency")->AddComponent<AudioSource>();
    source->Preload(clip);

    // The stamps outlive every play: a probe may still be attached to a chunk that plays on.
    std::vector<std::atomic<std::int64_t>> stamps(static_cast<std::size_t>(trials));
    double sum = 0;
    for (int i = 0; i < trials; ++i) {
        auto& stamp = stamps[static_cast<std::size_t>(i)];
        // A play uses up the armed probe, so each trial arms its own.
        out->ArmStartProbe(&stamp);
        const std::int64_t t0 = NowNs();
        source->PlayOneShot(clip);
        // Zero means not stamped yet. The wait gives up after one second, and the error return
        // then leaves the means at 0.
        while (stamp.load() == 0 && NowNs() - t0 < 1'000'000'000)
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        if (stamp.load() == 0) {
            f.error = "a play never reached the mixer";
            return f;
        }
        const double ms = static_cast<double>(stamp.load() - t0) / 1e6;
        sum += ms;
        f.maxToMixMs = std::max(f.maxToMixMs, ms);
        ++f.trials;
        // Spread the next call over the buffer period, so every phase against the callback is sampled.
        const double offset = std::fmod(i * 7.31, f.bufferMs) + 1;
        // With 512 frames at 48 kHz the buffer is 10.67 ms, so trial 2 waits 14.62 mod 10.67 + 1,
        // about 4.95 ms.
        std::this_thread::sleep_for(std::chrono::microseconds(static_cast<long>(offset * 1000)));
    }
    f.meanToMixMs = sum / f.trials;
    f.meanStartMs = f.meanToMixMs + f.bufferMs;
    f.maxStartMs = f.maxToMixMs + f.bufferMs;
    return f;
}

double MeasureAudioStartLatencyMs() {
    const AudioLatencyFigures f = MeasureAudioStartLatency();
    return f.error.empty() ? f.meanStartMs : -1;
}

}  // namespace Engine
