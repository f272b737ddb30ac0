#pragma once
// The one seedable random source behind all game randomness.
#include <compare>
#include <cstdint>
#include <random>
#include <string>

namespace Engine {

struct Guid {
    std::uint64_t hi = 0, lo = 0;
    auto operator<=>(const Guid&) const = default;
    std::string ToString() const;
};

class Random {
  public:
    static void Seed(std::uint64_t seed);
    // Uniform integer in [min, max); returns min when the range is empty.
    static int Range(int min, int maxExclusive);
    // Uniform float in [min, max], both ends included.
    static float Range(float min, float max);
    static float Value() { return Range(0.0f, 1.0f); }
    // A random 128-bit identifier (version 4 layout).
    static Guid NewGuid();
    static std::mt19937_64& Generator();
};

}  // namespace Engine
