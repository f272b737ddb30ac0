/*
 * Turns a layered sound description into mono float samples. Render sizes one buffer from the
 * layer that ends last, lets RenderLayer add each layer into it, then applies volume, DC removal,
 * the end fade and the clamp in a final pass. Inside a layer, each sample goes through pitch,
 * oscillator, envelope and filters in that order. Phase, noise and filter memory are local to one
 * layer's run, so layers meet only in the sum.
 */
#include "platform/audio/SoundSynth.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Engine {

namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;
constexpr double kAttackDeclick = 0.0005;  // s: even a zero attack ramps this fast, so onsets do not click
constexpr double kReleaseDeclick = 0.001;  // s: the same at the end of a layer with no decay
constexpr double kMixFadeOut = 0.003;      // s: the whole mix ends on this fade

// Small, fast and the same on every machine: noise must render identically everywhere.
class XorShift32 {
  public:
    explicit XorShift32(std::uint32_t seed) : state_(seed * 2654435761u ^ 0x9E3779B9u) {
        // Shifts and xors turn zero into zero again, so a zero state would repeat the same value
        // forever.
        if (state_ == 0) state_ = 0x6D2B79F5u;
    }
    // Uniform in [-1, 1).
    double Next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        // The state is 1 to 2^32 - 1, so the quotient stays above 0 and below 2.
        return state_ / 2147483648.0 - 1.0;
    }

  private:
    std::uint32_t state_;
};

// Band-limited step correction: removes most of the aliasing of the naive square and saw.
double PolyBlep(double t, double dt) {
    // t is the phase in 0..1 and dt the phase step per sample; only the samples next to the wrap
    // are changed. At t = 0 the result is -1, which moves a square's +1 to 0, the middle of its
    // jump.
    if (dt <= 0) return 0;
    if (t < dt) {
        const double x = t / dt;
        return x + x - x * x - 1;
    }
    if (t > 1 - dt) {
        const double x = (t - 1) / dt;
        return x * x + x + x + 1;
    }
    return 0;
}

double Envelope(const SynthLayer& l, double t) {
    const double total = l.attack + l.sustain + l.decay;
    if (t < 0 || t >= total) return 0;
    // Dividing by 1 + punch keeps the peak at 1: with punch 1 the sustain runs from 2 * 0.5 = 1
    // down to 0.5, and the decay starts from that 0.5.
    const double sustainEnd = 1 / (1 + l.punch);
    double e;
    // A stage of zero length is never entered, which also keeps its length from being a zero
    // divisor.
    if (t < l.attack) {
        e = t / l.attack;
    } else if (t < l.attack + l.sustain) {
        const double u = (t - l.attack) / l.sustain;
        e = (1 + l.punch * (1 - u)) * sustainEnd;
    } else {
        const double u = (t - l.attack - l.sustain) / l.decay;
        e = sustainEnd * (1 - u);
    }
    e *= std::min(1.0, t / kAttackDeclick);
    e *= std::min(1.0, (total - t) / kReleaseDeclick);
    return e;
}

// Topology-preserving state-variable low-pass: stable while its cutoff sweeps every sample.
class LowPass {
  public:
    double Process(double x, double cutoff, double resonance, double rate) {
        // The tangent grows without bound as the cutoff nears half the rate, so the caller has to
        // keep it below that.
        const double g = std::tan(std::numbers::pi * cutoff / rate);
        // Damping: resonance 0 gives 1.414, a response without a peak, and 0.95 gives about 0.07.
        // The floor keeps it positive, since at zero the filter would ring without end.
        const double k = std::max(0.05, std::numbers::sqrt2 * (1 - resonance));
        const double a1 = 1 / (1 + g * (g + k));
        const double a2 = g * a1;
        const double a3 = g * a2;
        const double v3 = x - ic2_;
        const double v1 = a1 * ic1_ + a2 * v3;
        const double v2 = ic2_ + a2 * ic1_ + a3 * v3;
        ic1_ = 2 * v1 - ic1_;
        ic2_ = 2 * v2 - ic2_;
        return v2;
    }

  private:
    double ic1_ = 0, ic2_ = 0;
};

class HighPass {
  public:
    double Process(double x, double cutoff, double rate) {
        const double rc = 1 / (kTwoPi * cutoff);
        // Close to 1 for a low cutoff, so slow movement is removed and the rest passes. The cutoff
        // must be above zero.
        const double a = rc / (rc + 1 / rate);
        y_ = a * (y_ + x - x_);
        x_ = x;
        return y_;
    }

  private:
    double x_ = 0, y_ = 0;
};

void RenderLayer(const SynthLayer& l, int rate, std::vector<double>& mix) {
    const double r = rate;
    const double nyquistish = 0.45 * r;
    const auto first = static_cast<std::size_t>(std::llround(l.delay * r));
    const auto count = static_cast<std::size_t>(std::ceil((l.attack + l.sustain + l.decay) * r));
    XorShift32 random(l.seed);
    LowPass lowPass;
    HighPass highPass;
    double phase = 0, hold = 1, noise = random.Next();

    // Delay and length are rounded separately, so they can overrun the buffer by a sample: a delay
    // of 0.5 samples and a length of 1.5 give 1 + 2 = 3, while the mix holds ceil(2.0) = 2.
    for (std::size_t n = 0; n < count && first + n < mix.size(); ++n) {
        const double t = static_cast<double>(n) / r;

        double f = l.frequency * std::exp2(l.slide * t + 0.5 * l.deltaSlide * t * t);
        if (l.arpeggioTime > 0 && t >= l.arpeggioTime) f *= l.arpeggio;
        if (l.vibratoDepth > 0) f *= 1 + l.vibratoDepth * std::sin(kTwoPi * l.vibratoSpeed * t);
        f = std::clamp(f, l.minFrequency, l.maxFrequency);
        // A tone may advance at most half a cycle per sample, the highest pitch the rate can
        // carry. Noise has no such limit.
        const double dt = std::min(f / r, l.wave == Waveform::Noise ? 1.0 : 0.5);

        double s = 0;
        switch (l.wave) {
            case Waveform::Square: {
                // With duty 0.25 the raw wave averages 0.25 - 0.75 = -0.5; subtracting 2 * duty -
                // 1 shifts its levels to 1.5 and -0.5. The second correction smooths the falling
                // edge at phase == duty, and the + 1 keeps the fmod argument positive.
                const double duty = std::clamp(l.duty + l.dutySweep * t, 0.05, 0.95);
                // Centred on zero: a narrow pulse would otherwise carry its mean as a thump under the tone.
                s = (phase < duty ? 1.0 : -1.0) + PolyBlep(phase, dt) -
                    PolyBlep(std::fmod(phase - duty + 1, 1.0), dt) - (2 * duty - 1);
                break;
            }
            case Waveform::Saw:
                s = 2 * phase - 1 - PolyBlep(phase, dt);
                break;
            case Waveform::Sine:
                s = std::sin(kTwoPi * phase);
                break;
            case Waveform::Triangle:
                // Runs from -1 at phase 0 to 1 at phase 0.5 and back; it has no jump, so it needs
                // no correction.
                s = 1 - 4 * std::abs(phase - 0.5);
                break;
            case Waveform::Noise:
                s = noise;
                break;
        }
        // The phase is accumulated instead of computed from f * t, so a change of pitch bends the
        // wave without a jump.
        phase += dt;
        if (phase >= 1) phase -= std::floor(phase);
        // Noise draws a new value every half period: the frequency sets how bright it is.
        hold += 2 * dt;
        // At 441 Hz and a rate of 44100, dt is 0.01 and hold gains 0.02 per sample, so a value
        // lasts about 50 samples.
        if (hold >= 1) {
            hold -= std::floor(hold);
            noise = random.Next();
        }

        // The envelope is applied before the filters, so a resonant low-pass can still lift the
        // level above the layer's volume.
        s *= Envelope(l, t) * l.volume;
        if (l.lowPass > 0) {
            const double cutoff =
                l.lowPass * std::exp2(l.lowPassSweep * t + 0.5 * l.lowPassDeltaSweep * t * t);
            s = lowPass.Process(s, std::clamp(cutoff, 20.0, nyquistish), l.lowPassResonance, r);
        }
        if (l.highPass > 0) {
            const double cutoff = l.highPass * std::exp2(l.highPassSweep * t);
            s = highPass.Process(s, std::clamp(cutoff, 1.0, nyquistish), r);
        }
        mix[first + n] += s;
    }
}

}  // namespace

double SynthSound::Length() const {
    double length = 0;
    for (const SynthLayer& l : layers)
        length = std::max(length, l.Length());
    return length;
}

std::vector<float> Render(const SynthSound& sound) {
    const double r = sound.sampleRate;
    const auto total = static_cast<std::size_t>(std::ceil(sound.Length() * r));
    std::vector<double> mix(total, 0.0);
    for (const SynthLayer& l : sound.layers)
        RenderLayer(l, sound.sampleRate, mix);

    std::vector<float> out(total);
    // Pole of a 20 Hz high-pass, about 0.997 at 44100: a constant offset dies away while audible
    // tones pass.
    const double dcPole = std::exp(-kTwoPi * 20 / r);
    const double fadeSamples = std::max(1.0, kMixFadeOut * r);
    double x1 = 0, y1 = 0;
    for (std::size_t n = 0; n < total; ++n) {
        const double x = mix[n] * sound.volume;
        const double y = x - x1 + dcPole * y1;
        x1 = x;
        y1 = y;
        // Reaches exactly 0 on the last sample; at 44100 the fade spans about 132 samples.
        const double fade = std::min(1.0, static_cast<double>(total - n - 1) / fadeSamples);
        out[n] = static_cast<float>(std::clamp(y * fade, -1.0, 1.0));
    }
    return out;
}

}  // namespace Engine
