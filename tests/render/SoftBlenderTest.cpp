// Our software blender against the formulas SDL's blitters use, written out channel by channel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/render/SoftBlender.h"
#include "platform/render/SoftRaster.h"

namespace Engine {
namespace {

using Pixel = std::uint32_t;

Pixel Argb(int a, int r, int g, int b) {
    return static_cast<Pixel>(a) << 24 | static_cast<Pixel>(r) << 16 | static_cast<Pixel>(g) << 8 |
           static_cast<Pixel>(b);
}
int Channel(Pixel p, int shift) {
    return static_cast<int>((p >> shift) & 0xFF);
}

// SDL's modulated blend and add of a straight texel: tint, then premultiply, then combine; each step
// rounded down.
Pixel Reference(Pixel s, Pixel d, SoftTint t, SoftMode mode) {
    const int a = Channel(s, 24) * t.a / 255;
    const int m[3] = {t.r, t.g, t.b};
    Pixel out = 0;
    for (int i = 0; i < 3; ++i) {
        const int shift = 16 - 8 * i;
        const int c = Channel(s, shift) * m[i] / 255 * a / 255;
        const int dc = Channel(d, shift);
        const int v = mode == SoftMode::Blend ? c + (255 - a) * dc / 255 : std::min(255, c + dc);
        out |= static_cast<Pixel>(v) << shift;
    }
    const int da = Channel(d, 24);
    out |= static_cast<Pixel>(mode == SoftMode::Blend ? a + (255 - a) * da / 255 : da) << 24;
    return out;
}

int MaxChannelDiff(Pixel a, Pixel b) {
    int most = 0;
    for (int shift = 0; shift < 32; shift += 8)
        most = std::max(most, std::abs(Channel(a, shift) - Channel(b, shift)));
    return most;
}

TEST(SoftBlender, DivisionBy255RoundsDownOverTheWholeRange) {
    for (std::uint32_t x = 0; x <= 255 * 255; ++x)
        ASSERT_EQ(SoftBlender::Div255(x), x / 255) << x;
}

// One texel over one pixel: tinted while filling the raster it is exactly SDL's result; tinted while
// blending (premultiplied) within one level.
TEST(SoftBlender, OneTexelMatchesTheReferenceFormula) {
    const struct {
        const char* what;
        Pixel texel, pixel;
        SoftTint tint;
        SoftMode mode;
    } cases[] = {
        {"clear texel leaves the pixel", Argb(0, 255, 255, 255), Argb(255, 10, 20, 30), {}, SoftMode::Blend},
        {"opaque texel replaces it", Argb(255, 200, 100, 50), Argb(255, 10, 20, 30), {}, SoftMode::Blend},
        {"half alpha", Argb(128, 200, 100, 50), Argb(255, 10, 20, 240), {}, SoftMode::Blend},
        {"low alpha", Argb(3, 255, 255, 255), Argb(255, 0, 0, 0), {}, SoftMode::Blend},
        {"over a clear target", Argb(77, 90, 180, 255), Argb(0, 0, 0, 0), {}, SoftMode::Blend},
        {"tinted colour",
         Argb(255, 255, 255, 255),
         Argb(255, 40, 40, 40),
         {255, 128, 0, 255},
         SoftMode::Blend},
        {"faded", Argb(200, 30, 160, 90), Argb(255, 250, 5, 100), {255, 255, 255, 100}, SoftMode::Blend},
        {"tinted and faded",
         Argb(180, 240, 200, 10),
         Argb(255, 1, 2, 3),
         {17, 200, 254, 33},
         SoftMode::Blend},
        {"tint alpha 0", Argb(255, 255, 255, 255), Argb(255, 9, 9, 9), {255, 255, 255, 0}, SoftMode::Blend},
        {"add", Argb(128, 100, 50, 25), Argb(255, 10, 20, 30), {}, SoftMode::Add},
        {"add saturates", Argb(255, 200, 255, 90), Argb(255, 100, 1, 200), {}, SoftMode::Add},
        {"add keeps the target's alpha", Argb(255, 10, 10, 10), Argb(40, 0, 0, 0), {}, SoftMode::Add},
        {"add tinted", Argb(220, 255, 128, 64), Argb(255, 250, 250, 0), {255, 60, 255, 180}, SoftMode::Add},
    };
    for (const auto& c : cases) {
        const Pixel expected = Reference(c.texel, c.pixel, c.tint, c.mode);
        SoftRaster raster;
        raster.Assign(&c.texel, 1, 1, 1, c.tint);
        Pixel out = c.pixel;
        SoftBlender::Blit({&out, 1, 1, 1}, {0, 0, 1, 1}, raster, 0, 0, {}, c.mode);
        EXPECT_EQ(out, expected) << c.what << ": tinted in the raster";

        raster.Assign(&c.texel, 1, 1, 1);
        out = c.pixel;
        SoftBlender::Blit({&out, 1, 1, 1}, {0, 0, 1, 1}, raster, 0, 0, c.tint, c.mode);
        EXPECT_LE(MaxChannelDiff(out, expected), 1) << c.what << ": tinted in the blend";
    }
}

// Every texel against the reference over a row long enough for the vector loops and their tails, with
// clear gaps and opaque runs of every length that decides how a row is cut.
TEST(SoftBlender, RowsOfMixedTexelsMatchTheReferenceEverywhere) {
    std::vector<Pixel> texels;
    const int lengths[] = {1, 3, 7, 8, 15, 16, 17, 40};
    for (int n : lengths) {
        for (int i = 0; i < n; ++i)
            texels.push_back(Argb(255, 200, 10 * i % 256, 90));  // opaque
        for (int i = 0; i < n; ++i)
            texels.push_back(0);  // clear
        for (int i = 0; i < n; ++i)
            texels.push_back(Argb(20 + 9 * i % 230, 255, 128, 7));  // translucent
    }
    // A long opaque run, then a gap too short to skip.
    texels.insert(texels.end(), 20, Argb(255, 9, 9, 9));
    texels.insert(texels.end(), 3, 0);
    texels.insert(texels.end(), 5, Argb(99, 200, 0, 0));
    const int width = static_cast<int>(texels.size());
    const Pixel under = Argb(255, 30, 60, 90);
    for (const SoftMode mode : {SoftMode::Blend, SoftMode::Add})
        for (const SoftTint tint : {SoftTint{}, SoftTint{255, 255, 255, 140}}) {
            SoftRaster raster;
            raster.Assign(texels.data(), width, width, 1, tint);
            std::vector<Pixel> row(static_cast<std::size_t>(width), under);
            SoftBlender::Blit({row.data(), width, 1, width}, {0, 0, width, 1}, raster, 0, 0, {}, mode);
            for (int x = 0; x < width; ++x)
                ASSERT_EQ(row[x], Reference(texels[x], under, tint, mode))
                    << "texel " << x << (mode == SoftMode::Add ? " added" : " blended") << ", tint alpha "
                    << int{tint.a};
        }
}

// A 4x3 raster placed so it crosses each edge of the target and of a clip rect: only the pixels inside
// both change, each by its own texel.
TEST(SoftBlender, BlitsOnlyInsideTheClipAndTheTarget) {
    std::vector<Pixel> texels;
    for (int i = 0; i < 12; ++i)
        texels.push_back(Argb(255, 10 + i, 100, 200));
    SoftRaster raster;
    raster.Assign(texels.data(), 4, 4, 3);
    const int W = 10, H = 8;
    const Pixel under = Argb(255, 1, 2, 3);
    const struct {
        const char* what;
        int x, y;
        SoftRect clip;
    } cases[] = {
        {"inside", 3, 2, {0, 0, W, H}},           {"past the left", -2, 2, {0, 0, W, H}},
        {"past the top", 3, -1, {0, 0, W, H}},    {"past the right", 8, 2, {0, 0, W, H}},
        {"past the bottom", 3, 6, {0, 0, W, H}},  {"clip left", 3, 2, {5, 0, 5, H}},
        {"clip top", 3, 2, {0, 3, W, 5}},         {"clip right", 3, 2, {0, 0, 5, H}},
        {"clip bottom", 3, 2, {0, 0, W, 4}},      {"clip beyond the target", -2, -1, {-5, -5, 30, 30}},
        {"outside the clip", 3, 2, {8, 6, 2, 2}},
    };
    for (const auto& c : cases) {
        std::vector<Pixel> screen(W * H, under);
        SoftBlender::Blit({screen.data(), W, H, W}, c.clip, raster, c.x, c.y, {}, SoftMode::Blend);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const bool inClip =
                    x >= c.clip.x && x < c.clip.x + c.clip.w && y >= c.clip.y && y < c.clip.y + c.clip.h;
                const bool onRaster = x >= c.x && x < c.x + 4 && y >= c.y && y < c.y + 3;
                const Pixel expected = inClip && onRaster ? texels[(y - c.y) * 4 + (x - c.x)] : under;
                ASSERT_EQ(screen[y * W + x], expected) << c.what << " at " << x << "," << y;
            }
    }
}

TEST(SoftRaster, MirrorsAndKeepsOnlyTheRunsThatShow) {
    // Row 0: 2 clear, 20 opaque, 3 clear, 20 opaque, 10 clear. Row 1: all clear.
    const int W = 55;
    std::vector<Pixel> texels(2 * W, 0);
    for (int x = 2; x < 22; ++x)
        texels[x] = Argb(255, 1, 2, x);
    for (int x = 25; x < 45; ++x)
        texels[x] = Argb(255, 3, 4, x);
    SoftRaster raster;
    raster.Assign(texels.data(), W, W, 2, {}, true, true);
    // Mirrored both ways: the empty row comes first, the texels read right to left.
    EXPECT_EQ(raster.RunsBegin(0), raster.RunsEnd(0));
    ASSERT_NE(raster.RunsBegin(1), raster.RunsEnd(1));
    EXPECT_EQ(raster.Row(1)[W - 1 - 2], texels[2]);
    EXPECT_EQ(raster.Row(1)[W - 1 - 44], texels[44]);
    std::string cut;
    for (const SoftRaster::Run* r = raster.RunsBegin(1); r != raster.RunsEnd(1); ++r)
        cut += std::to_string(r->begin) + "-" + std::to_string(r->end) + (r->opaque ? "o " : "b ");
    // The short gap is blended over (it must not be copied as if opaque); the margins are left out.
    EXPECT_EQ(cut, "10-30o 30-33b 33-53o ");
}

// SDL's bilinear scaler written out: 16.16 positions of pixel centres, 7-bit weights, down then across,
// edges clamped.
std::vector<Pixel> ReferenceStretch(const std::vector<Pixel>& in, int w, int h, int ow, int oh) {
    const auto tap = [](int from, int to, int i, int& a, int& b, int& weight) {
        const int step = static_cast<int>((static_cast<std::uint32_t>(from) << 16) / to);
        const int start =
            static_cast<int>((static_cast<std::int64_t>(step) * 0x8000 + 0x8000) >> 16) - 0x8000;
        const int fp = start + i * step;
        if (fp < 0) {
            a = b = 0, weight = 0;
        } else if ((fp >> 16) > from - 2) {
            a = b = from - 1, weight = 0;
        } else {
            a = fp >> 16, b = a + 1, weight = (fp >> 9) & 127;
        }
    };
    std::vector<Pixel> out;
    for (int j = 0; j < oh; ++j)
        for (int i = 0; i < ow; ++i) {
            int r0, r1, wy, c0, c1, wx;
            tap(h, oh, j, r0, r1, wy);
            tap(w, ow, i, c0, c1, wx);
            Pixel p = 0;
            for (int shift = 0; shift < 32; shift += 8) {
                const auto down = [&](int c) {
                    return (Channel(in[r0 * w + c], shift) * (128 - wy) +
                            Channel(in[r1 * w + c], shift) * wy) >>
                           7;
                };
                p |= static_cast<Pixel>((down(c0) * (128 - wx) + down(c1) * wx) >> 7) << shift;
            }
            out.push_back(p);
        }
    return out;
}

TEST(SoftBlender, StretchesAsSdlsBilinearScalerAndComputesOnlyTheWindowAsked) {
    const int w = 13, h = 9;
    std::vector<Pixel> in;
    for (int i = 0; i < w * h; ++i)
        in.push_back(Argb(i * 37 % 256, i * 11 % 256, 255 - i * 5 % 256, i * 91 % 256));
    const struct { int ow, oh; } sizes[] = {{13, 9}, {26, 18}, {7, 5}, {40, 3}, {1, 1}, {12, 9}};
    SoftBlender blender;
    for (const auto& s : sizes) {
        const std::vector<Pixel> expected = ReferenceStretch(in, w, h, s.ow, s.oh);
        std::vector<Pixel> out;
        blender.Stretch(in.data(), w, w, h, s.ow, s.oh, {0, 0, s.ow, s.oh}, out);
        EXPECT_EQ(out, expected) << s.ow << "x" << s.oh;
        // A window in the middle: the same texels as that part of the whole.
        const SoftRect part{s.ow / 3, s.oh / 2, std::max(1, s.ow / 2), std::max(1, s.oh - s.oh / 2)};
        blender.Stretch(in.data(), w, w, h, s.ow, s.oh, part, out);
        for (int y = 0; y < part.h; ++y)
            for (int x = 0; x < part.w; ++x)
                ASSERT_EQ(out[y * part.w + x], expected[(part.y + y) * s.ow + part.x + x])
                    << s.ow << "x" << s.oh << " window at " << x << "," << y;
    }
    // One texel wide or high: every output is that texel's column or row.
    const std::vector<Pixel> column = {Argb(255, 1, 1, 1), Argb(255, 200, 200, 200)};
    std::vector<Pixel> out;
    blender.Stretch(column.data(), 1, 1, 2, 3, 4, {0, 0, 3, 4}, out);
    EXPECT_EQ(out, ReferenceStretch(column, 1, 2, 3, 4));
}

}  // namespace
}  // namespace Engine
