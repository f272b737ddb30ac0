/*
 * Turns straight texels into premultiplied rows plus an index of the stretches worth blending.
 * Each row is tinted and premultiplied first and only then scanned, because the runs depend on the
 * resulting alpha: a tint alpha below 255 leaves no opaque run. The runs of all rows share one
 * array, which the row offsets cut up.
 */
#include "platform/render/SoftRaster.h"

#include "platform/render/SoftBlender.h"

#include <algorithm>

namespace Engine {

namespace {

// Shorter opaque stretches are blended with their neighbours (a copy call per few texels does not pay);
// shorter clear gaps inside a row too.
constexpr int kMinOpaqueRun = 16;
constexpr int kMinClearGap = 8;

}  // namespace

void SoftRaster::Assign(const std::uint32_t* straight, int pitch, int width, int height, SoftTint tint,
                        bool flipX, bool flipY) {
    // One non-positive side zeroes both, leaving no texels and the single offset 0.
    width_ = width > 0 && height > 0 ? width : 0;
    height_ = width > 0 && height > 0 ? height : 0;
    texels_.resize(static_cast<std::size_t>(width_) * height_);
    runs_.clear();
    rowRuns_.resize(static_cast<std::size_t>(height_) + 1);
    rowRuns_[0] = 0;
    for (int y = 0; y < height_; ++y) {
        const std::uint32_t* in = straight + static_cast<std::ptrdiff_t>(flipY ? height_ - 1 - y : y) * pitch;
        std::uint32_t* out = texels_.data() + static_cast<std::size_t>(y) * width_;
        SoftBlender::Premultiply(in, out, width_, tint, flipX);
        FindRuns(out);
        // An offset rather than a pointer, as runs_ may reallocate while later rows append.
        rowRuns_[static_cast<std::size_t>(y) + 1] = static_cast<std::int32_t>(runs_.size());
    }
}

void SoftRaster::FindRuns(const std::uint32_t* row) {
    // Keeps this row from merging into the previous row's last run.
    const std::size_t first = runs_.size();
    int x = 0;
    while (x < width_) {
        const std::uint32_t alpha = row[x] >> 24;
        int end = x + 1;
        if (alpha == 0) {
            while (end < width_ && (row[end] >> 24) == 0)
                ++end;
            // A short gap between texels that show is blended over like them.
            if (runs_.size() > first && end < width_ && end - x < kMinClearGap) {
                // An opaque run is copied, so it must not absorb clear texels: 20 opaque, 3 clear
                // and 5 translucent texels give [0, 20) opaque and [20, 28) blended.
                if (runs_.back().opaque)
                    runs_.push_back({x, end, false});
                else
                    runs_.back().end = end;
            }
            x = end;
            continue;
        }
        bool opaque = false;
        if (alpha == 255) {
            while (end < width_ && (row[end] >> 24) == 255)
                ++end;
            opaque = end - x >= kMinOpaqueRun;
        } else {
            while (end < width_ && (row[end] >> 24) != 0 && (row[end] >> 24) != 255)
                ++end;
        }
        if (runs_.size() > first && runs_.back().end == x && !runs_.back().opaque && !opaque)
            runs_.back().end = end;
        else
            runs_.push_back({x, end, opaque});
        x = end;
    }
}

}  // namespace Engine
