#include "AudioLatencyBench.h"

#include <cstdio>
#include <cstdlib>

#include "platform/audio/AudioLatency.h"

namespace Bench {

void PrintAudioStartLatency() {
    setenv("SDL_AUDIODRIVER", "dummy", 0);  // no sound card needed; an explicit choice is kept
    const Engine::AudioLatencyFigures f = Engine::MeasureAudioStartLatency();
    if (!f.error.empty()) {
        std::printf("audio start latency: not measured (%s)\n", f.error.c_str());
        return;
    }
    std::printf(
        "audio start latency (%s driver): buffer %d frames at %d Hz = %.1f ms; play call to first mix mean "
        "%.1f ms, "
        "max %.1f ms; start (to mix + one buffer) mean %.1f ms, max %.1f ms over %d plays\n",
        std::getenv("SDL_AUDIODRIVER"), f.bufferFrames, f.deviceRate, f.bufferMs, f.meanToMixMs, f.maxToMixMs,
        f.meanStartMs, f.maxStartMs, f.trials);
}

}  // namespace Bench
