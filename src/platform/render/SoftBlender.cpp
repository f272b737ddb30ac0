#include "platform/render/SoftBlender.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace Engine {

namespace {

// Four pixels at a time, in GCC/Clang vector types: plain SIMD on x86 and ARM, wasm SIMD or scalar code
// in the browser build, without a target's intrinsics.
using Pixels4 = std::uint32_t __attribute__((vector_size(16)));
using Lanes8 = std::uint16_t __attribute__((vector_size(16)));
// Eight at a time for the blend rows: two SSE2 registers, or one where the CPU has AVX2 (a copy of the
// row loops is built for it, chosen at load time).
using Pixels8 = std::uint32_t __attribute__((vector_size(32)));
using Lanes16 = std::uint16_t __attribute__((vector_size(32)));
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && defined(__linux__)
#define AR_ROWS_FOR_AVX2 __attribute__((target_clones("avx2", "default")))
#else
#define AR_ROWS_FOR_AVX2
#endif

// Two channels of a pixel side by side in 16-bit lanes: blue and red, or (shifted down 8) green and alpha.
constexpr std::uint32_t kLanes = 0x00FF00FF;

// Lane by lane products of two channel pairs whose products stay below 65536: as 16-bit multiplies.
inline std::uint32_t LaneProducts(std::uint32_t x, std::uint32_t k) {
    return ((x >> 16) * (k >> 16)) << 16 | ((x & 0xFFFF) * (k & 0xFFFF));
}
inline Pixels4 LaneProducts(Pixels4 x, Pixels4 k) {
    return reinterpret_cast<Pixels4>(reinterpret_cast<Lanes8>(x) * reinterpret_cast<Lanes8>(k));
}
inline Pixels8 LaneProducts(Pixels8 x, Pixels8 k) {
    return reinterpret_cast<Pixels8>(reinterpret_cast<Lanes16>(x) * reinterpret_cast<Lanes16>(k));
}

// Each 16-bit lane (at most 255 * 255) divided by 255, rounded down.
template <class P>
inline P LanesDiv255(P x) {
    return ((x + 0x00010001u + ((x >> 8) & kLanes)) >> 8) & kLanes;
}

struct Factors {
    std::uint32_t rb, ag;  // the tint's factors paired as the lanes are: red and blue, alpha and green
};

// A premultiplied texel tinted: every channel by the tint's alpha, the colour ones by its colour too.
template <class P>
inline P Tinted(P s, const Factors& k) {
    const P rb = LaneProducts(s & kLanes, P{} + k.rb), ag = LaneProducts((s >> 8) & kLanes, P{} + k.ag);
    return LanesDiv255(rb) | LanesDiv255(ag) << 8;
}

// Premultiplied over: the texel plus what it leaves of the pixel; never carries (a colour is at most its
// alpha, the rest at most 255 - alpha).
template <class P>
inline P Over(P s, P d) {
    const P clear = 255u - (s >> 24);
    const P both = clear | clear << 16;
    return s + (LanesDiv255(LaneProducts(d & kLanes, both)) |
                LanesDiv255(LaneProducts((d >> 8) & kLanes, both)) << 8);
}

// Light added, each colour channel saturating at 255; the pixel's alpha stays.
template <class P>
inline P Added(P s, P d) {
    P rb = (d & kLanes) + (s & kLanes);
    const P rbOver = rb & 0x01000100u;
    rb = (rb | (rbOver - (rbOver >> 8))) & kLanes;
    P g = ((d >> 8) & 0xFFu) + ((s >> 8) & 0xFFu);
    const P gOver = g & 0x100u;
    g = (g | (gOver - (gOver >> 8))) & 0xFFu;
    return (d & 0xFF000000u) | rb | g << 8;
}

template <SoftMode Mode, bool Tint, class P>
inline P Pixel(P s, P d, const Factors& k) {
    if constexpr (Tint) s = Tinted(s, k);
    if constexpr (Mode == SoftMode::Blend)
        return Over(s, d);
    else
        return Added(s, d);
}

template <SoftMode Mode, bool Tint>
inline __attribute__((always_inline)) void Row(std::uint32_t* d, const std::uint32_t* s, int n,
                                               const Factors& k) {
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        Pixels8 sv, dv;
        std::memcpy(&sv, s + i, sizeof sv);
        std::memcpy(&dv, d + i, sizeof dv);
        dv = Pixel<Mode, Tint>(sv, dv, k);
        std::memcpy(d + i, &dv, sizeof dv);
    }
    for (; i < n; ++i)
        d[i] = Pixel<Mode, Tint>(s[i], d[i], k);
}

template <SoftMode Mode, bool Tint>
inline __attribute__((always_inline)) void Rows(const SoftTarget& target, const SoftRaster& raster, int x,
                                                int y, int x0, int x1, int y0, int y1, const Factors& k) {
    for (int py = y0; py < y1; ++py) {
        const int ry = py - y;
        std::uint32_t* line = target.pixels + static_cast<std::ptrdiff_t>(py) * target.pitch + x;
        const std::uint32_t* texels = raster.Row(ry);
        for (const SoftRaster::Run* run = raster.RunsBegin(ry); run != raster.RunsEnd(ry); ++run) {
            const int begin = std::max(x0 - x, run->begin), end = std::min(x1 - x, run->end);
            if (begin >= end) continue;
            // Opaque texels over anything are themselves.
            if (Mode == SoftMode::Blend && !Tint && run->opaque)
                std::memcpy(line + begin, texels + begin, static_cast<std::size_t>(end - begin) * 4);
            else
                Row<Mode, Tint>(line + begin, texels + begin, end - begin, k);
        }
    }
}

// The four kinds of row loop, each built for AVX2 too where that is possible.
AR_ROWS_FOR_AVX2 void BlendRows(const SoftTarget& t, const SoftRaster& r, int x, int y, int x0, int x1,
                                int y0, int y1, const Factors& k) {
    Rows<SoftMode::Blend, false>(t, r, x, y, x0, x1, y0, y1, k);
}
AR_ROWS_FOR_AVX2 void TintedBlendRows(const SoftTarget& t, const SoftRaster& r, int x, int y, int x0, int x1,
                                      int y0, int y1, const Factors& k) {
    Rows<SoftMode::Blend, true>(t, r, x, y, x0, x1, y0, y1, k);
}
AR_ROWS_FOR_AVX2 void AddRows(const SoftTarget& t, const SoftRaster& r, int x, int y, int x0, int x1, int y0,
                              int y1, const Factors& k) {
    Rows<SoftMode::Add, false>(t, r, x, y, x0, x1, y0, y1, k);
}
AR_ROWS_FOR_AVX2 void TintedAddRows(const SoftTarget& t, const SoftRaster& r, int x, int y, int x0, int x1,
                                    int y0, int y1, const Factors& k) {
    Rows<SoftMode::Add, true>(t, r, x, y, x0, x1, y0, y1, k);
}

AR_ROWS_FOR_AVX2 void BlendRun(std::uint32_t* d, const std::uint32_t* s, int n) {
    Row<SoftMode::Blend, false>(d, s, n, Factors{});
}
AR_ROWS_FOR_AVX2 void AddRun(std::uint32_t* d, const std::uint32_t* s, int n) {
    Row<SoftMode::Add, false>(d, s, n, Factors{});
}

// The tint, then the alpha, lane by lane: every multiply is a 16-bit one. The alpha lane is multiplied
// by 255 the second time, which leaves it as it is.
template <bool White, class P>
inline P Premultiplied(P s, std::uint32_t tintRb, std::uint32_t tintAg) {
    P rb = s & kLanes, ag = (s >> 8) & kLanes;
    if constexpr (!White) {
        rb = LanesDiv255(LaneProducts(rb, P{} + tintRb));
        ag = LanesDiv255(LaneProducts(ag, P{} + tintAg));
    }
    const P a = ag >> 16;
    rb = LanesDiv255(LaneProducts(rb, a | a << 16));
    ag = LanesDiv255(LaneProducts(ag, a | 0x00FF0000u));
    return rb | ag << 8;
}

template <bool White>
void PremultiplyRow(const std::uint32_t* in, std::uint32_t* out, int n, std::uint32_t tintRb,
                    std::uint32_t tintAg) {
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        Pixels8 v;
        std::memcpy(&v, in + i, sizeof v);
        v = Premultiplied<White>(v, tintRb, tintAg);
        std::memcpy(out + i, &v, sizeof v);
    }
    for (; i < n; ++i)
        out[i] = Premultiplied<White>(in[i], tintRb, tintAg);
}

// SDL's sample positions for scaling `from` texels to `to` (16.16 fixed point, centres mapped to
// centres, rounded as pixman does): the texel pair and the 7-bit weight of the second for output i.
void Taps(int from, int to, int first, int count, std::int32_t* out0, std::int32_t* out1,
          std::int32_t* weight) {
    const std::int32_t step = static_cast<std::int32_t>((static_cast<std::uint32_t>(from) << 16) / to);
    const std::int64_t half = static_cast<std::int64_t>(step) * 0x8000;
    const std::int32_t start = static_cast<std::int32_t>((half + 0x8000) >> 16) - 0x8000;
    for (int i = 0; i < count; ++i) {
        const std::int32_t fp = start + (first + i) * step;
        std::int32_t index = fp >> 16, next = index + 1, w = (fp >> 9) & 127;
        if (fp < 0) {
            index = next = 0;
            w = 0;
        } else if (index > from - 2) {
            index = next = from - 1;
            w = 0;
        }
        out0[i] = index;
        out1[i] = next;
        weight[i] = w;
    }
}

// Mixes two pixels channel by channel: (a (128 - w) + b w) / 128, rounded down; `w` in both halves of
// each lane pair (w | w << 16), per pixel.
template <class P>
inline P Mix(P a, P b, P w) {
    const P v = 0x00800080u - w;
    const P rb = ((LaneProducts(a & kLanes, v) + LaneProducts(b & kLanes, w)) >> 7) & kLanes;
    const P ag = ((LaneProducts((a >> 8) & kLanes, v) + LaneProducts((b >> 8) & kLanes, w)) >> 7) & kLanes;
    return rb | ag << 8;
}

}  // namespace

void SoftBlender::Blit(const SoftTarget& target, SoftRect clip, const SoftRaster& raster, int x, int y,
                       SoftTint tint, SoftMode mode) {
    if (raster.Empty() || tint.a == 0) return;
    const int x0 = std::max({clip.x, 0, x}),
              x1 = std::min({clip.x + clip.w, target.width, x + raster.Width()});
    const int y0 = std::max({clip.y, 0, y}),
              y1 = std::min({clip.y + clip.h, target.height, y + raster.Height()});
    if (x0 >= x1 || y0 >= y1) return;
    const std::uint32_t a = tint.a;
    const Factors k{Div255(tint.r * a) << 16 | Div255(tint.b * a), a << 16 | Div255(tint.g * a)};
    const bool white = tint.White();
    if (mode == SoftMode::Blend) {
        if (white)
            BlendRows(target, raster, x, y, x0, x1, y0, y1, k);
        else
            TintedBlendRows(target, raster, x, y, x0, x1, y0, y1, k);
    } else {
        if (white)
            AddRows(target, raster, x, y, x0, x1, y0, y1, k);
        else
            TintedAddRows(target, raster, x, y, x0, x1, y0, y1, k);
    }
}

void SoftBlender::Premultiply(const std::uint32_t* in, std::uint32_t* out, int n, SoftTint tint) {
    const std::uint32_t rb = std::uint32_t{tint.r} << 16 | tint.b, ag = std::uint32_t{tint.a} << 16 | tint.g;
    if (tint.White())
        PremultiplyRow<true>(in, out, n, rb, ag);
    else
        PremultiplyRow<false>(in, out, n, rb, ag);
}

void SoftBlender::Premultiply(const std::uint32_t* in, std::uint32_t* out, int n, SoftTint tint,
                              bool mirrored) {
    if (!mirrored) {
        Premultiply(in, out, n, tint);
        return;
    }
    // Mirrored first, then tinted in place.
    std::reverse_copy(in, in + n, out);
    Premultiply(out, out, n, tint);
}

void SoftBlender::BlendRow(std::uint32_t* pixels, const std::uint32_t* texels, int n, SoftMode mode) {
    if (mode == SoftMode::Blend)
        BlendRun(pixels, texels, n);
    else
        AddRun(pixels, texels, n);
}

void SoftBlender::Stretch(const std::uint32_t* texels, int pitch, int width, int height, int outWidth,
                          int outHeight, SoftRect part, std::vector<std::uint32_t>& out) {
    out.resize(static_cast<std::size_t>(std::max(0, part.w)) * std::max(0, part.h));
    if (width <= 0 || height <= 0 || outWidth <= 0 || outHeight <= 0 || part.w <= 0 || part.h <= 0) return;
    std::vector<std::int32_t>& c = columnTaps_;
    c.resize(3 * static_cast<std::size_t>(part.w));
    Taps(width, outWidth, part.x, part.w, c.data(), c.data() + part.w, c.data() + 2 * part.w);
    // The columns the window reads, then per output row: the two source rows mixed down those columns
    // (straight, vectorised), then across from that mix; the same sums as SDL's, which mixes down first.
    std::int32_t* first = c.data();
    std::int32_t* second = c.data() + part.w;
    std::int32_t* weight = c.data() + 2 * part.w;
    // Both columns only grow along the row: the mix covers [lo, hi) and the taps index into it; the
    // weights go into both halves of each lane pair.
    const int lo = first[0], hi = second[part.w - 1] + 1;
    for (int i = 0; i < part.w; ++i) {
        first[i] -= lo;
        second[i] -= lo;
        weight[i] *= 0x00010001;
    }
    mixed_.resize(static_cast<std::size_t>(hi - lo));
    std::uint32_t* mixed = mixed_.data();
    std::int32_t lastR0 = -1, lastR1 = -1, lastW = -1;
    for (int j = 0; j < part.h; ++j) {
        std::int32_t r0 = 0, r1 = 0, rw = 0;
        Taps(height, outHeight, part.y + j, 1, &r0, &r1, &rw);
        if (r0 != lastR0 || r1 != lastR1 || rw != lastW) {
            const std::uint32_t* row0 = texels + static_cast<std::ptrdiff_t>(r0) * pitch;
            const std::uint32_t* row1 = texels + static_cast<std::ptrdiff_t>(r1) * pitch;
            const std::uint32_t w = static_cast<std::uint32_t>(rw) * 0x00010001u;
            int i = 0;
            for (; i + 4 <= hi - lo; i += 4) {
                Pixels4 a, b;
                std::memcpy(&a, row0 + lo + i, sizeof a);
                std::memcpy(&b, row1 + lo + i, sizeof b);
                a = Mix(a, b, Pixels4{} + w);
                std::memcpy(mixed + i, &a, sizeof a);
            }
            for (; i < hi - lo; ++i)
                mixed[i] = Mix(row0[lo + i], row1[lo + i], w);
            lastR0 = r0;
            lastR1 = r1;
            lastW = rw;
        }
        std::uint32_t* o = out.data() + static_cast<std::size_t>(j) * part.w;
        int i = 0;
        for (; i + 4 <= part.w; i += 4) {
            const Pixels4 a{mixed[first[i]], mixed[first[i + 1]], mixed[first[i + 2]], mixed[first[i + 3]]};
            const Pixels4 b{mixed[second[i]], mixed[second[i + 1]], mixed[second[i + 2]],
                            mixed[second[i + 3]]};
            Pixels4 w;
            std::memcpy(&w, weight + i, sizeof w);
            const Pixels4 m = Mix(a, b, w);
            std::memcpy(o + i, &m, sizeof m);
        }
        for (; i < part.w; ++i)
            o[i] = Mix(mixed[first[i]], mixed[second[i]], static_cast<std::uint32_t>(weight[i]));
    }
}

}  // namespace Engine
