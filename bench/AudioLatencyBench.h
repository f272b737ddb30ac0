#pragma once
// Audio start latency, a row of the bench table.
#include "BenchTable.h"

namespace Bench {

// Measures on the real mixer (SDL's dummy driver unless SDL_AUDIODRIVER names another) and adds
// the buffer and the start latency; says why when it cannot measure.
void AddAudioStartLatency(BenchTable& table);

}  // namespace Bench
