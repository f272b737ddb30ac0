#pragma once
// ParticleRandom: the 32-bit Mersenne Twister (the very sequence of std::mt19937 for the same seed),
// made for the many short-lived effects that draw a few dozen numbers each. It is not seeded when
// constructed (an effect is seeded when it is switched on; one drawn from unseeded starts from the
// standard default seed, 5489), and it renews its state one word at a time
// as the words are drawn rather than all 624 at the first draw, so an effect pays for what it draws.
#include <algorithm>
#include <cstdint>

namespace Engine {

class ParticleRandom {
  public:
    using result_type = std::uint32_t;
    static constexpr result_type min() { return 0; }
    static constexpr result_type max() { return 0xFFFFFFFFu; }

    // The state is spun out of the seed as far as the draws need it: a word and the one 397 on.
    void seed(std::uint32_t value) {
        state_[0] = value;
        seeded_ = 1;
        next_ = 0;
    }

    result_type operator()() {
        // The step the full regeneration would take for this word, in the same order: the word after
        // it is still the old one (the first, when this is the last), the one 397 on is old below 227
        // and already renewed above.
        if (next_ >= kN) [[unlikely]]
            seed(5489u);
        const std::uint32_t i = next_;
        const std::uint32_t after = i + 1 == kN ? 0 : i + 1;
        const std::uint32_t far = i + kM < kN ? i + kM : i + kM - kN;
        if (seeded_ < kN) [[unlikely]]
            SeedUpTo(std::max(after, far));
        const std::uint32_t y = (state_[i] & 0x80000000u) | (state_[after] & 0x7FFFFFFFu);
        std::uint32_t z = state_[far] ^ (y >> 1) ^ ((y & 1u) ? 0x9908B0DFu : 0u);
        state_[i] = z;
        next_ = after;
        z ^= z >> 11;
        z ^= (z << 7) & 0x9D2C5680u;
        z ^= (z << 15) & 0xEFC60000u;
        z ^= z >> 18;
        return z;
    }

    // A float in [min, max): the very value of std::uniform_real_distribution<float>(min, max) drawn from
    // this engine, without the library's layers of calls.
    float Uniform(float min, float max) { return UniformOf((*this)(), min, max); }
    // The library's way from one word: scaled by 2^-32 (exactly), kept below 1, then to the range.
    static float UniformOf(std::uint32_t word, float min, float max) {
        float unit = static_cast<float>(word) / 4294967296.0f;
        if (unit >= 1.0f) [[unlikely]]
            unit = 0x1.fffffep-1f;  // the float just below 1
        return (unit * (max - min)) + min;
    }

  private:
    static constexpr std::uint32_t kN = 624, kM = 397;
    // A chain of hundreds of words at an effect's first draw: each word is kept in a register for the
    // next rather than read back from the state (and the count kept out of memory, which the state's
    // stores could otherwise alias), so the chain runs at the speed of its arithmetic.
    void SeedUpTo(std::uint32_t last) {
        std::uint32_t i = seeded_;
        std::uint32_t word = state_[i - 1];
        for (; i <= last; ++i) {
            word = 1812433253u * (word ^ (word >> 30)) + i;
            state_[i] = word;
        }
        seeded_ = i;
    }
    std::uint32_t state_[kN];   // NOLINT: left unset until seed, on purpose
    std::uint32_t next_ = kN;   // the word drawn next; kN: not seeded yet
    std::uint32_t seeded_ = 0;  // the words spun from the seed so far
};

}  // namespace Engine
