// The effects' random numbers are the standard Mersenne Twister's, word for word, through the
// standard distributions too: seeded plays must draw what they always drew.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>

#include "platform/fx/ParticleRandom.h"
#include "platform/fx/ZeroOffset.h"

TEST(ParticleRandom, DrawsTheStandardTwisterSequence) {
    for (const std::uint32_t seed : {1u, 5489u, 0x9E3779B9u, 0xFFFFFFFFu}) {
        Engine::ParticleRandom mine;
        mine.seed(seed);
        std::mt19937 standard(seed);
        // Past two full renewals of the state, where the lazy renewal wraps around.
        for (int i = 0; i < 2000; ++i)
            ASSERT_EQ(mine(), static_cast<std::uint32_t>(standard())) << "seed " << seed << ", draw " << i;
        std::uniform_real_distribution<float> unit(0.0f, 1.0f), range(-3.0f, 7.5f);
        for (int i = 0; i < 700; ++i) {
            ASSERT_EQ(unit(mine), unit(standard)) << "seed " << seed << ", unit " << i;
            ASSERT_EQ(range(mine), range(standard)) << "seed " << seed << ", range " << i;
        }
    }
    Engine::ParticleRandom unseeded;
    std::mt19937 byDefault;
    for (int i = 0; i < 700; ++i)
        ASSERT_EQ(unseeded(), static_cast<std::uint32_t>(byDefault())) << "unseeded, draw " << i;
    unseeded.seed(42);  // seeding again starts over
    std::mt19937 again(42);
    for (int i = 0; i < 700; ++i)
        ASSERT_EQ(unseeded(), static_cast<std::uint32_t>(again())) << "reseeded, draw " << i;
}

namespace {
// An engine of the twister's range that gives one chosen word.
struct OneWord {
    using result_type = std::uint32_t;
    static constexpr result_type min() { return 0; }
    static constexpr result_type max() { return 0xFFFFFFFFu; }
    std::uint32_t word;
    result_type operator()() const { return word; }
};
}  // namespace

TEST(ParticleRandom, UniformGivesTheStandardDistributionsValue) {
    // Words at the edges: 0, those that round up to 2^32 as floats (the library keeps them below 1),
    // and those around a float step.
    const std::uint32_t words[] = {0u,          1u,          0x7FFFFFFFu, 0x80000000u, 0x80000080u,
                                   0xFFFFFF7Fu, 0xFFFFFF80u, 0xFFFFFFFEu, 0xFFFFFFFFu, 0x12345678u};
    const float ranges[][2] = {{0, 1}, {-3, 7.5f}, {0.2f, 0.4f}, {2.5f, 5}, {-1e30f, 1e30f}, {-0.5f, -0.25f}};
    for (const auto& r : ranges)
        for (const std::uint32_t w : words) {
            OneWord engine{w};
            const float standard = std::uniform_real_distribution<float>(r[0], r[1])(engine);
            const float mine = Engine::ParticleRandom::UniformOf(w, r[0], r[1]);
            EXPECT_EQ(std::bit_cast<std::uint32_t>(mine), std::bit_cast<std::uint32_t>(standard))
                << "word " << w << " in [" << r[0] << ", " << r[1] << ")";
        }
    Engine::ParticleRandom mine;
    mine.seed(7);
    std::mt19937 standard(7);
    std::uniform_real_distribution<float> range(0.15f, 0.3f);
    for (int i = 0; i < 2000; ++i)
        ASSERT_EQ(mine.Uniform(0.15f, 0.3f), range(standard)) << "draw " << i;
}

TEST(ParticleRandom, ZeroOffsetIsSignedAsTheTrigonometrySigns) {
    // r * cos a and r * sin a for a zero r: the signs of the zeros must be those the functions give,
    // above all next to the angles where cos or sin changes sign.
    const auto check = [](float a) {
        for (const float r : {0.0f, -0.0f}) {
            const Engine::Vector2 got = Engine::ZeroOffset(r, a);
            ASSERT_EQ(std::signbit(got.x), std::signbit(r * std::cos(a)))
                << "cos, a = " << a << ", r = " << r;
            ASSERT_EQ(std::signbit(got.y), std::signbit(r * std::sin(a)))
                << "sin, a = " << a << ", r = " << r;
            ASSERT_EQ(got.x, 0.0f);
            ASSERT_EQ(got.y, 0.0f);
        }
    };
    const float top = 2 * std::numbers::pi_v<float>;
    for (const double bound :
         {0.0, std::numbers::pi / 2, std::numbers::pi, 1.5 * std::numbers::pi, 2 * std::numbers::pi}) {
        float a = static_cast<float>(bound);
        for (int i = 0; i < 3000 && a > 0; ++i)
            a = std::nextafter(a, 0.0f);
        for (int i = 0; i < 6000 && a <= top; ++i, a = std::nextafter(a, 10.0f))
            check(a);
    }
    // And across the whole turn.
    for (float a = 0; a < top; a += 1e-4f)
        check(a);
}
