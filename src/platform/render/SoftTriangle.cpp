#include "platform/render/SoftTriangle.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace Engine {

namespace {

using Corner = SoftTriangle::Corner;

// SDL's integers are 32-bit: positions up to this many half pixels keep its cross products in range.
constexpr int kMaxHalfPixels = 1 << 14;

// AB x AC, as SDL computes it to tell which side of an edge a point is on.
std::int64_t Cross(const Corner& a, const Corner& b, std::int64_t cx, std::int64_t cy) {
    return static_cast<std::int64_t>(b.x - a.x) * (cy - a.y) -
           static_cast<std::int64_t>(b.y - a.y) * (cx - a.x);
}

// The top-left rule: pixels exactly on a top or left edge are in, on the others out.
bool TopLeft(const Corner& a, const Corner& b, bool clockwise) {
    if (clockwise) return (a.y == b.y && a.x < b.x) || b.y < a.y;
    return (a.y == b.y && b.x < a.x) || a.y < b.y;
}

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {  // b > 0
    const std::int64_t q = a / b;
    return (a % b != 0 && a < 0) ? q - 1 : q;
}

// SDL interpolates up to the largest texel coordinate included, so it takes one off the largest.
void Reduce(Corner (&c)[3]) {
    const auto [minU, maxU] = std::minmax({c[0].u, c[1].u, c[2].u});
    const auto [minV, maxV] = std::minmax({c[0].v, c[1].v, c[2].v});
    for (Corner& k : c) {
        if (maxU > minU && k.u == maxU) --k.u;
        if (maxV > minV && k.v == maxV) --k.v;
    }
}

// n / d rounded down for n = n0, n0 + step, n0 + 2 step, ... (n0 >= 0), one per Next, without dividing.
class Stepper {
  public:
    Stepper(std::int64_t n0, std::int64_t step, std::int64_t d)
        : q_(n0 / d), r_(n0 % d), stepQ_(FloorDiv(step, d)), stepR_(step - stepQ_ * d), d_(d) {}
    std::int64_t Value() const { return q_; }
    void Next() {
        q_ += stepQ_;
        r_ += stepR_;
        if (r_ >= d_) {
            r_ -= d_;
            ++q_;
        }
    }

  private:
    std::int64_t q_, r_, stepQ_, stepR_, d_;
};

}  // namespace

bool SoftTriangle::Fits(const Corner (&corners)[3], const SoftTexels& texels) {
    Corner c[3] = {corners[0], corners[1], corners[2]};
    for (const Corner& k : c)
        if (std::abs(k.x) >= kMaxHalfPixels || std::abs(k.y) >= kMaxHalfPixels) return false;
    Reduce(c);
    const std::int64_t area = std::abs(Cross(c[0], c[1], c[2].x, c[2].y));
    for (const Corner& k : c) {
        if (k.u < 0 || k.v < 0 || k.u >= texels.width || k.v >= texels.height) return false;
        // SDL keeps the last corner's texel times the area in an int.
        if (area * std::max(k.u, k.v) > std::numeric_limits<std::int32_t>::max()) return false;
    }
    return true;
}

void SoftTriangle::Fill(const SoftTarget& target, SoftRect clip, const SoftTexels& texels,
                        const Corner (&corners)[3], SoftTint tint, SoftMode mode) {
    Corner c[3] = {corners[0], corners[1], corners[2]};
    Reduce(c);
    const Corner &d0 = c[0], &d1 = c[1], &d2 = c[2];
    std::int64_t area = Cross(d0, d1, d2.x, d2.y);
    if (area == 0 || tint.a == 0) return;

    // The bounding box in whole pixels, within the target and the clip.
    const int minX = std::min({d0.x, d1.x, d2.x}), maxX = std::max({d0.x, d1.x, d2.x});
    const int minY = std::min({d0.y, d1.y, d2.y}), maxY = std::max({d0.y, d1.y, d2.y});
    const int bx = minX >> 1, by = minY >> 1, bw = (maxX - minX) >> 1, bh = (maxY - minY) >> 1;
    if (bw <= 0 || bh <= 0 || clip.w <= 0 || clip.h <= 0) return;
    const int x0 = std::max({bx, 0, clip.x}), x1 = std::min({bx + bw, target.width, clip.x + clip.w});
    const int y0 = std::max({by, 0, clip.y}), y1 = std::min({by + bh, target.height, clip.y + clip.h});
    if (x0 >= x1 || y0 >= y1) return;

    const bool clockwise = area > 0;
    area = std::abs(area);
    const int sign = clockwise ? 1 : -1;
    // Each edge function's step per pixel across and down, and its value at the first pixel's centre.
    const std::int64_t across[3] = {sign * 2 * (d1.y - d2.y), sign * 2 * (d2.y - d0.y),
                                    sign * 2 * (d0.y - d1.y)};
    const std::int64_t down[3] = {sign * 2 * (d2.x - d1.x), sign * 2 * (d0.x - d2.x),
                                  sign * 2 * (d1.x - d0.x)};
    const std::int64_t px = 2 * static_cast<std::int64_t>(x0) + 1, py = 2 * static_cast<std::int64_t>(y0) + 1;
    std::int64_t rowW[3] = {sign * Cross(d1, d2, px, py), sign * Cross(d2, d0, px, py),
                            sign * Cross(d0, d1, px, py)};
    const std::int64_t bias[3] = {TopLeft(d1, d2, clockwise) ? 0 : -1, TopLeft(d2, d0, clockwise) ? 0 : -1,
                                  TopLeft(d0, d1, clockwise) ? 0 : -1};
    const std::int64_t su0 = d0.u - d2.u, su1 = d1.u - d2.u, sv0 = d0.v - d2.v, sv1 = d1.v - d2.v;
    const std::int64_t baseU = static_cast<std::int64_t>(d2.u) * area,
                       baseV = static_cast<std::int64_t>(d2.v) * area;
    const std::int64_t stepU = across[0] * su0 + across[1] * su1, stepV = across[0] * sv0 + across[1] * sv1;

    row_.resize(static_cast<std::size_t>(x1 - x0));
    for (int y = y0; y < y1; ++y, rowW[0] += down[0], rowW[1] += down[1], rowW[2] += down[2]) {
        // The pixels in all three edges' inner sides: w + bias >= 0 at each.
        std::int64_t lo = 0, hi = x1 - x0;
        for (int e = 0; e < 3 && lo < hi; ++e) {
            const std::int64_t w = rowW[e] + bias[e], k = across[e];
            if (k == 0) {
                if (w < 0) hi = lo;
            } else if (k > 0) {
                lo = std::max(lo, -FloorDiv(w, k));
            } else {
                hi = std::min(hi, FloorDiv(w, -k) + 1);
            }
        }
        if (lo >= hi) continue;
        const int n = static_cast<int>(hi - lo);
        const std::int64_t w0 = rowW[0] + lo * across[0], w1 = rowW[1] + lo * across[1];
        const std::int64_t u0 = w0 * su0 + w1 * su1 + baseU, v0 = w0 * sv0 + w1 * sv1 + baseV;
        // Inside, the three edge values are at least 0 and add up to the area: each texel coordinate is
        // a mean of the corners' (none negative), so C's division is the floor the steppers keep.
        Stepper u(u0, stepU, area), v(v0, stepV, area);
        const std::uint32_t* const src = texels.pixels;
        for (int i = 0; i < n; ++i, u.Next(), v.Next())
            row_[static_cast<std::size_t>(i)] = src[v.Value() * texels.pitch + u.Value()];
        std::uint32_t* line = target.pixels + static_cast<std::ptrdiff_t>(y) * target.pitch + x0 + lo;
        SoftBlender::Premultiply(row_.data(), row_.data(), n, tint);
        SoftBlender::BlendRow(line, row_.data(), n, mode);
    }
}

}  // namespace Engine
