#pragma once
// Audio start latency, printed by the bench main.
namespace Bench {

// Measures on the real mixer (SDL's dummy driver unless SDL_AUDIODRIVER names another) and prints
// the buffer and the start latency; prints why when it cannot measure.
void PrintAudioStartLatency();

}  // namespace Bench
