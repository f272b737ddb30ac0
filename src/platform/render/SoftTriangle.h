#pragma once
// SoftTriangle: a textured triangle filled the way SDL 2.26's software renderer fills one, pixel for
// pixel: the same half-pixel grid and top-left rule, texels picked by the same integer barycentric
// interpolation, tinted, premultiplied and blended with the same rounding. SDL's filler divides twice in
// 64 bits and goes through its any-format pixel code at every pixel, so a sprite turned to an angle it
// has no turned copy for cost ten times its blit; here each row's span comes from the edge functions,
// the texel positions are stepped without dividing, and the row is blended as our blits are.
#include <cstdint>
#include <vector>

#include "platform/render/SoftBlender.h"

namespace Engine {

// Straight ARGB8888 texels, `pitch` texels from one row to the next.
struct SoftTexels {
    const std::uint32_t* pixels = nullptr;
    int width = 0, height = 0, pitch = 0;
};

class SoftTriangle {
  public:
    // A vertex as SDL's software renderer keeps it: the output position in half pixels (whole pixels
    // times two) and the texel its texture coordinates fall on.
    struct Corner {
        int x = 0, y = 0;
        int u = 0, v = 0;
    };
    // Whether SDL's integer arithmetic holds for the triangle and its texels stay inside `texels`; when
    // not (SDL's sums would overflow, or it would read past the texture), leave it to SDL.
    static bool Fits(const Corner (&corners)[3], const SoftTexels& texels);
    // Fills the triangle (one that Fits) into the part of `target` inside `clip`: each texel tinted,
    // premultiplied, then blended.
    void Fill(const SoftTarget& target, SoftRect clip, const SoftTexels& texels, const Corner (&corners)[3],
              SoftTint tint, SoftMode mode);

  private:
    std::vector<std::uint32_t> row_;  // one row's texels, then blended
};

}  // namespace Engine
