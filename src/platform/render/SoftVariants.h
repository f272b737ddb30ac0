#pragma once
// SoftVariants: one sprite's rasters as drawn, for our software blending: cropped, scaled to the size
// it lands at, mirrored and turned by quarter turns (the tint is applied while blending, so a row of
// differently faded copies shares one). A look asked for a second time is made once and then blended as it
// is; ones that keep changing (tweened scales) are made per draw by the caller. At most kSlots per sprite,
// most recently asked first; a new look replaces the least recently asked one that holds no copy, so a size
// passing through many steps does not push out a steady one.
#include <algorithm>
#include <array>
#include <cstddef>

#include "platform/render/SoftRaster.h"

namespace Engine {

class SoftVariants {
  public:
    struct Look {
        int width = 0, height = 0;
        bool flipX = false, flipY = false;
        bool quarterTurned = false;                               // clockwise, after the mirroring
        int cropX = 0, cropY = 0, cropWidth = 0, cropHeight = 0;  // the texels drawn (a partial fill)
        bool operator==(const Look&) const = default;
    };

    // The raster for `look` when one is kept or made now by `make(SoftRaster&)`; null: draw it once.
    template <class Make>
    const SoftRaster* Get(const Look& look, Make&& make) {
        auto it = std::find_if(slots_.begin(), slots_.begin() + used_,
                               [&](const Slot& s) { return s.look == look; });
        if (it == slots_.begin() + used_) {
            if (used_ < slots_.size()) {
                it = slots_.begin() + used_++;
            } else {
                it = slots_.end() - 1;
                for (auto s = slots_.end() - 1; s != slots_.begin(); --s)
                    if (!s->made) {
                        it = s;
                        break;
                    }
            }
            it->look = look;
            it->asks = 0;
            it->made = false;
        }
        std::rotate(slots_.begin(), it, it + 1);
        Slot& slot = slots_.front();
        if (!slot.made && ++slot.asks >= 2) {
            make(slot.raster);
            slot.made = true;
        }
        return slot.made ? &slot.raster : nullptr;
    }

    static constexpr std::size_t kSlots = 6;

    // Forgets every look and gives their storage back.
    void Clear() {
        slots_ = {};
        used_ = 0;
    }

    // The storage its rasters hold (a reused slot keeps its storage).
    std::size_t Bytes() const {
        std::size_t sum = 0;
        for (const Slot& s : slots_)
            sum += s.raster.Bytes();
        return sum;
    }

  private:
    struct Slot {
        Look look;
        int asks = 0;
        bool made = false;
        SoftRaster raster;  // keeps its storage when the slot is reused
    };
    std::array<Slot, kSlots> slots_;
    std::size_t used_ = 0;
};

}  // namespace Engine
