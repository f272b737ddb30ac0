#pragma once
// How long a sound takes to start: from the play call to the mixer mixing the chunk (measured on the
// audio thread with a channel effect), plus one output buffer for the mixed audio to reach the device.
// Runs the real mixer; the caller picks the driver (SDL_AUDIODRIVER=dummy works without hardware).
// Waits on the wall clock: for benchmarks, never for tests.
#include <string>

namespace Engine {

struct AudioLatencyFigures {
    int deviceRate = 0;
    int bufferFrames = 0;
    double bufferMs = 0;  // one output buffer
    int trials = 0;
    double meanToMixMs = 0;  // play call -> first mix of the chunk
    double maxToMixMs = 0;
    double meanStartMs = 0;  // meanToMixMs + bufferMs
    double maxStartMs = 0;
    std::string error;  // set when the mixer could not open or a play never started
};

AudioLatencyFigures MeasureAudioStartLatency(int trials = 60);
// The mean start latency in ms, or -1 when it could not be measured.
double MeasureAudioStartLatencyMs();

}  // namespace Engine
