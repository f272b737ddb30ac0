#pragma once
// SoftBlender: our own blending of cached sprite rasters into a software ARGB8888 screen. SDL's
// software renderer tints and blends texel by texel with divisions, and allocates a scratch surface for
// every scaled blend; these loops are plain integer arithmetic over whole rows, which the compiler
// turns into SIMD code on any target (the browser build included), over only the clipped part of the
// destination and only the row spans of a raster that can show.
#include <cstdint>
#include <vector>

#include "platform/render/SoftRaster.h"

namespace Engine {

// Pixels in memory, 0xAARRGGBB, `pitch` pixels from one row to the next.
struct SoftTarget {
    std::uint32_t* pixels = nullptr;
    int width = 0, height = 0, pitch = 0;
};

struct SoftRect {
    int x = 0, y = 0, w = 0, h = 0;
};

enum class SoftMode {
    Blend,  // over: d = s + d (1 - sa)
    Add,    // light: d = min(1, s + d); the target's alpha is kept
};

class SoftBlender {
  public:
    SoftBlender() = default;

    // x / 255 rounded down, exact for 0 <= x <= 255 * 255.
    static constexpr std::uint32_t Div255(std::uint32_t x) { return (x + 1 + (x >> 8)) >> 8; }

    // Blends `raster` with its top left texel at (x, y), tinted, into the part of `target` inside
    // `clip` (which may reach past the target: the target's bounds clip too).
    static void Blit(const SoftTarget& target, SoftRect clip, const SoftRaster& raster, int x, int y,
                     SoftTint tint, SoftMode mode);

    // Scales `width` x `height` straight texels to `outWidth` x `outHeight` with SDL's bilinear filter
    // (the same sample positions and 7-bit weights, edges clamped), computing only the window
    // `part` of the result into `out` (part.w x part.h texels, row by row).
    // `n` straight texels tinted (colour by r, g, b, alpha by a, each rounded down as SDL's modulation
    // does) and premultiplied, from `in` to `out` (which may be the same).
    static void Premultiply(const std::uint32_t* in, std::uint32_t* out, int n, SoftTint tint);
    // The same for a row mirrored first (`out` must not overlap `in` then).
    static void Premultiply(const std::uint32_t* in, std::uint32_t* out, int n, SoftTint tint, bool mirrored);
    // `n` premultiplied texels over (or added to) the pixels at `pixels`, as Blit blends them untinted.
    static void BlendRow(std::uint32_t* pixels, const std::uint32_t* texels, int n, SoftMode mode);

    // Reuses this blender's scratch tables, so a frame of stretches allocates nothing once warm.
    void Stretch(const std::uint32_t* texels, int pitch, int width, int height, int outWidth, int outHeight,
                 SoftRect part, std::vector<std::uint32_t>& out);

  private:
    // Per output column of the window: first texels, second texels, weights of the second (of 128).
    std::vector<std::int32_t> columnTaps_;
    std::vector<std::uint32_t> mixed_;  // one output row's source row pair, mixed down
};

}  // namespace Engine
