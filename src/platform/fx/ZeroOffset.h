#pragma once
// ZeroOffset: r * (cos a, sin a) for a zero r (an effect without a radius), without the trigonometry.
// Each part is a zero signed as r times the sign of cos a or sin a. For a float 0 <= a <= 2 pi, cos a is
// below 0 just between pi/2 and 3 pi/2, sin a just between pi and 2 pi, and neither is exactly 0 but
// sin 0 (+0). No float lies within 1e-8 of these bounds, far beyond the error of the doubles below, so
// the comparisons decide as the functions do.
#include <numbers>

#include "platform/core/Math.h"

namespace Engine {

inline Vector2 ZeroOffset(float r, float a) {
    constexpr double kPi = std::numbers::pi;
    const double at = a;
    const float cosSign = at > kPi / 2 && at < 1.5 * kPi ? -1.0f : 1.0f;
    const float sinSign = at > kPi && at < 2 * kPi ? -1.0f : 1.0f;
    return {r * cosSign, r * sinSign};
}

}  // namespace Engine
