// The effects' random numbers are the standard Mersenne Twister's, word for word, through the
// standard distributions too: seeded plays must draw what they always drew.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>

#include "platform/fx/ParticleRandom.h"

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
