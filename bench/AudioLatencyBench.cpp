/*
 * Turns one run of the engine's audio latency measurement into a single bench row. The driver is
 * settled in the environment before measuring, and a failed measurement still leaves a row, with
 * its error in the last column.
 */
#include "AudioLatencyBench.h"

#include <cstdio>
#include <cstdlib>

#include "platform/audio/AudioLatency.h"

namespace Bench {

void AddAudioStartLatency(BenchTable& table) {
    setenv("SDL_AUDIODRIVER", "dummy", 0);  // no sound card needed; an explicit choice is kept
    const Engine::AudioLatencyFigures f = Engine::MeasureAudioStartLatency();
    if (!f.error.empty()) {
        table.Add("audio start latency", "not measured", f.error);
        return;
    }
    // The setenv above filled this variable if it was unset, so there is a driver name to print.
    table.Add(Format("audio start latency (%s driver), play call to first mix + one buffer",
                     std::getenv("SDL_AUDIODRIVER")),
              Format("mean %.1f ms, max %.1f ms over %d plays", f.meanStartMs, f.maxStartMs, f.trials),
              Format("buffer %d frames at %d Hz = %.1f ms; to the first mix mean %.1f ms, max %.1f ms",
                     f.bufferFrames, f.deviceRate, f.bufferMs, f.meanToMixMs, f.maxToMixMs));
}

}  // namespace Bench
