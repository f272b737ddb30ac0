#pragma once
// SoftRaster: a sprite's texels for our own software blending, premultiplied ARGB8888 (0xAARRGGBB with
// the colour already multiplied by alpha), with each row cut into runs: clear ones are left out, so a
// blit skips the empty margins of glows and rotated copies, and long opaque ones are marked, so an
// untinted blit copies them. Filled from straight (SDL's) texels, optionally mirrored and tinted the
// way SDL's modulating blitters tint.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Engine {

// A colour and alpha to multiply texels by, 0..255 each.
struct SoftTint {
    std::uint8_t r = 255, g = 255, b = 255, a = 255;
    bool White() const { return (r & g & b & a) == 255; }
    bool operator==(const SoftTint&) const = default;
};

class SoftRaster {
  public:
    int Width() const { return width_; }
    int Height() const { return height_; }
    bool Empty() const { return width_ <= 0 || height_ <= 0; }
    const std::uint32_t* Row(int y) const { return texels_.data() + static_cast<std::size_t>(y) * width_; }
    // Texels [begin, end) of a row that may show; `opaque`: every one has full alpha.
    struct Run {
        std::int32_t begin, end;
        bool opaque;
    };
    // Row y's runs, left to right, none when the row is all clear.
    const Run* RunsBegin(int y) const { return runs_.data() + rowRuns_[static_cast<std::size_t>(y)]; }
    const Run* RunsEnd(int y) const { return runs_.data() + rowRuns_[static_cast<std::size_t>(y) + 1]; }
    std::size_t Bytes() const {
        return texels_.capacity() * 4 + runs_.capacity() * sizeof(Run) + rowRuns_.capacity() * 4;
    }

    // `width` x `height` straight texels from rows `pitch` texels apart, mirrored as asked (after the
    // tint, as SDL flips a copy before blending it) and tinted: the colour by r, g, b and alpha by a, each
    // rounded down as SDL's modulation does, then premultiplied. Reuses the storage it has.
    void Assign(const std::uint32_t* straight, int pitch, int width, int height, SoftTint tint = {},
                bool flipX = false, bool flipY = false);

  private:
    void FindRuns(const std::uint32_t* row);

    int width_ = 0, height_ = 0;
    std::vector<std::uint32_t> texels_;
    std::vector<Run> runs_;
    std::vector<std::int32_t> rowRuns_;  // row y's runs are [rowRuns_[y], rowRuns_[y + 1])
};

}  // namespace Engine
