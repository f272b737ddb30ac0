#pragma once
// SoundSynth: our small effect generator. A sound is one or more layers mixed; each layer is an
// oscillator with a pitch path, an attack/sustain/decay envelope with a punch at the start of the
// sustain, and a low-pass/high-pass pair. All units are physical (seconds, Hz, octaves per second) so
// a definition reads like what it sounds like. Rendering is deterministic: noise comes from a seeded
// generator per layer.
#include <cstdint>
#include <vector>

namespace Engine {

enum class Waveform { Square, Saw, Sine, Noise, Triangle };

struct SynthLayer {
    Waveform wave = Waveform::Square;
    // Envelope, seconds. The level rises to 1 over the attack, starts the sustain at 1 and falls to
    // 1 / (1 + punch) by its end, then falls to 0 over the decay.
    double attack = 0;
    double sustain = 0.1;
    double punch = 0;  // 0..1
    double decay = 0.1;
    double delay = 0;  // the layer starts this late in the mix

    // Pitch: frequency(t) = frequency * 2^(slide*t + deltaSlide*t^2/2), times the arpeggio jump once
    // t >= arpeggioTime, times (1 + vibratoDepth*sin(2*pi*vibratoSpeed*t)), kept in the min/max range.
    double frequency = 440;  // Hz; for noise, the rate at which a new random value is drawn (x2)
    double slide = 0;        // octaves per second
    double deltaSlide = 0;   // octaves per second, per second
    double minFrequency = 20;
    double maxFrequency = 20000;
    double vibratoDepth = 0;  // fraction of the frequency
    double vibratoSpeed = 0;  // Hz
    double arpeggio = 1;      // frequency factor applied at arpeggioTime
    double arpeggioTime = 0;  // seconds; 0 = no jump

    double duty = 0.5;     // square only: the high part of the period
    double dutySweep = 0;  // per second, the duty stays within 0.05..0.95

    // Filters; a cutoff of 0 turns the filter off. Sweeps move the cutoff in octaves per second.
    double lowPass = 0;
    double lowPassSweep = 0;
    double lowPassDeltaSweep = 0;  // octaves per second, per second
    double lowPassResonance = 0;   // 0..0.95
    double highPass = 0;
    double highPassSweep = 0;

    double volume = 1;  // the layer's peak level before the filters
    std::uint32_t seed = 1;

    double Length() const { return delay + attack + sustain + decay; }
};

struct SynthSound {
    int sampleRate = 44100;
    double volume = 1;
    std::vector<SynthLayer> layers;

    double Length() const;
};

// Mono samples at sound.sampleRate, clamped to -1..1. The mix goes through a DC blocker and ends with a
// short fade so that it never clicks.
std::vector<float> Render(const SynthSound& sound);

}  // namespace Engine
