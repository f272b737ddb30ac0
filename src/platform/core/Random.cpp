/*
 * Every draw advances the current World's engine, so a seed repeats a run only if the calls also
 * come in the same order.
 */
#include "platform/core/Random.h"

#include <cmath>
#include <cstdio>

#include "platform/core/World.h"

namespace Engine {

std::mt19937_64& Random::Generator() {
    return World::Current().random();
}

void Random::Seed(std::uint64_t seed) {
    Generator().seed(seed);
}

int Random::Range(int min, int maxExclusive) {
    // The distribution needs min <= max. An empty range, such as Range(3, 3), returns 3 without
    // advancing the engine.
    if (maxExclusive <= min) return min;
    return std::uniform_int_distribution<int>(min, maxExclusive - 1)(Generator());
}

float Random::Range(float min, float max) {
    if (max <= min) return min;
    // Both ends included: draw on a 2^24 grid so that max itself is reachable.
    const auto k = std::uniform_int_distribution<std::uint32_t>(0, 1u << 24)(Generator());
    // 2^24 is exact in a float, so the largest k gives exactly 1; for Range(2, 6), k = 2^23 gives
    // 4.
    return min + (max - min) * (static_cast<float>(k) / static_cast<float>(1u << 24));
}

Guid Random::NewGuid() {
    // Braces fix the order of the two draws: hi first, then lo.
    Guid g{Generator()(), Generator()()};
    g.hi = (g.hi & ~0xF000ull) | 0x4000ull;                         // version 4
    g.lo = (g.lo & 0x3FFFFFFFFFFFFFFFull) | 0x8000000000000000ull;  // variant 1
    return g;
}

std::string Guid::ToString() const {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%08x-%04x-%04x-%04x-%012llx", static_cast<unsigned>(hi >> 32),
                  static_cast<unsigned>((hi >> 16) & 0xFFFF), static_cast<unsigned>(hi & 0xFFFF),
                  static_cast<unsigned>(lo >> 48), static_cast<unsigned long long>(lo & 0xFFFFFFFFFFFFull));
    return buf;
}

}  // namespace Engine
