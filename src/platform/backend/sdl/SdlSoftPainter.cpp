#include "platform/backend/sdl/SdlSoftPainter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/backend/sdl/SdlQuadPainter.h"
#include "platform/backend/sdl/SdlSpriteCache.h"

namespace Engine {

namespace {

std::uint8_t Channel(float v) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

SoftTint ToTint(Color c) {
    return {Channel(c.r), Channel(c.g), Channel(c.b), Channel(c.a)};
}

}  // namespace

SdlSoftPainter::SdlSoftPainter(SDL_Renderer* renderer, SDL_Surface* target)
    : renderer_(renderer), target_(target), clip_{0, 0, target->w, target->h} {}

void SdlSoftPainter::SetClip(const SDL_Rect& clip) {
    clip_ = {clip.x, clip.y, clip.w, clip.h};
}

SoftTarget SdlSoftPainter::Target() {
    // SDL's queued draws land first: ours go over them.
    SDL_RenderFlush(renderer_);
    return {static_cast<std::uint32_t*>(target_->pixels), target_->w, target_->h, target_->pitch / 4};
}

bool SdlSoftPainter::DrawSprite(SdlSprite& sprite, const Affine2D& toOutput, const Rect& local,
                                const QuadUv& uv, Color color, bool additive) {
    return sprite.raster &&
           DrawTexels(*sprite.raster, sprite.opaque, sprite.looks, toOutput, local, uv, color, additive);
}

bool SdlSoftPainter::DrawTexels(const SDL_Surface& texels, bool opaque, SoftVariants& looks,
                                const Affine2D& toOutput, const Rect& local, const QuadUv& uv, Color color,
                                bool additive) {
    const SDL_Surface* raster = &texels;
    if (raster->format->format != SDL_PIXELFORMAT_ARGB8888) return false;
    SDL_Rect dst{};
    const SdlQuadPainter::Placement placement = SdlQuadPainter::Place(toOutput, local, dst);
    if (placement == SdlQuadPainter::Placement::Rotated) return false;
    const bool turned = placement == SdlQuadPainter::Placement::QuarterTurned;
    const SoftTint tint = ToTint(color);
    const bool copy = !additive && opaque && tint.White();
    if (dst.w <= 0 || dst.h <= 0 || tint.a == 0) return true;

    const int tw = raster->w, th = raster->h, pitch = raster->pitch / 4;
    SDL_Rect src;
    SdlQuadPainter::TexelSpan(uv.left, uv.right, tw, src.x, src.w);
    SdlQuadPainter::TexelSpan(uv.top, uv.bottom, th, src.y, src.h);
    const bool whole = src.x == 0 && src.y == 0 && src.w == tw && src.h == th;
    if (turned && !whole) return false;
    // Mirrored where u (across the texture) runs against output x, or v (down it) against output y; a
    // quarter turn runs u down the output and v across it.
    const Vector2 alongX = toOutput.ApplyVector({local.width, 0}),
                  alongY = toOutput.ApplyVector({0, local.height});
    const float du = uv.right - uv.left, dv = uv.top - uv.bottom;
    const bool flipX = turned ? alongX.y * du < 0 : alongX.x * du < 0;
    const bool flipY = turned ? alongY.x * dv > 0 : alongY.y * dv < 0;
    const SoftMode mode = additive ? SoftMode::Add : SoftMode::Blend;
    const auto* straight = static_cast<const std::uint32_t*>(raster->pixels);
    // Turned, SDL copies it; scaled or mirrored, it is blended as any other below, which at full alpha
    // is a copy of the same samples (and needs no texture nor resized copy of SDL's).
    if (copy && turned) return false;
    if (copy && !flipX && !flipY && src.w == dst.w && src.h == dst.h) {
        // Texel for pixel, only the rows that show: SDL's copy streams past the cache, so the blends that
        // follow read the screen back from memory.
        const SoftTarget target = Target();
        const int x0 = std::max({dst.x, clip_.x, 0}),
                  x1 = std::min({dst.x + dst.w, clip_.x + clip_.w, target.width});
        const int y0 = std::max({dst.y, clip_.y, 0}),
                  y1 = std::min({dst.y + dst.h, clip_.y + clip_.h, target.height});
        for (int y = y0; y < y1; ++y)
            std::memcpy(
                target.pixels + static_cast<std::ptrdiff_t>(y) * target.pitch + x0,
                straight + static_cast<std::ptrdiff_t>(src.y + y - dst.y) * pitch + src.x + x0 - dst.x,
                static_cast<std::size_t>(std::max(0, x1 - x0)) * 4);
        return true;
    }
    const SoftTarget target = Target();

    // The sprite (or the crop of it) as it lands: scaled, mirrored and turned, premultiplied, before the
    // tint; kept when it lands the same way again.
    const auto make = [&](SoftRaster& out) {
        // Turned, it is scaled to the output's sides swapped, mirrored, then turned clockwise as SDL does.
        const int w = turned ? dst.h : dst.w, h = turned ? dst.w : dst.h;
        const std::uint32_t* texels = straight + static_cast<std::ptrdiff_t>(src.y) * pitch + src.x;
        int rowPitch = pitch;
        if (w != src.w || h != src.h) {
            blender_.Stretch(texels, pitch, src.w, src.h, w, h, {0, 0, w, h}, scaled_);
            texels = scaled_.data();
            rowPitch = w;
        }
        if (!turned) {
            out.Assign(texels, rowPitch, w, h, {}, flipX, flipY);
            return;
        }
        turned_.resize(static_cast<std::size_t>(w) * h);
        for (int y = 0; y < w; ++y)
            for (int x = 0; x < h; ++x) {
                const int u = y, v = h - 1 - x;  // the unturned texel that lands at (x, y)
                turned_[static_cast<std::size_t>(y) * h + x] =
                    texels[static_cast<std::ptrdiff_t>(flipY ? h - 1 - v : v) * rowPitch +
                           (flipX ? w - 1 - u : u)];
            }
        out.Assign(turned_.data(), h, h, w);
    };
    {
        const SoftRaster* kept =
            looks.Get({dst.w, dst.h, flipX, flipY, turned, src.x, src.y, src.w, src.h}, make);
        if (kept) {
            SoftBlender::Blit(target, clip_, *kept, dst.x, dst.y, tint, mode);
            return true;
        }
        if (turned) {
            make(once_);
            SoftBlender::Blit(target, clip_, once_, dst.x, dst.y, tint, mode);
            return true;
        }
    }

    // Otherwise only the part that shows is scaled, tinted and blended.
    const int x0 = std::max({dst.x, clip_.x, 0}),
              x1 = std::min({dst.x + dst.w, clip_.x + clip_.w, target.width});
    const int y0 = std::max({dst.y, clip_.y, 0}),
              y1 = std::min({dst.y + dst.h, clip_.y + clip_.h, target.height});
    if (x0 >= x1 || y0 >= y1) return true;
    // That part's place in the unmirrored result.
    const SoftRect part{flipX ? dst.x + dst.w - x1 : x0 - dst.x, flipY ? dst.y + dst.h - y1 : y0 - dst.y,
                        x1 - x0, y1 - y0};
    const std::uint32_t* from = straight + static_cast<std::ptrdiff_t>(src.y) * pitch + src.x;
    const std::uint32_t* shown = from + static_cast<std::ptrdiff_t>(part.y) * pitch + part.x;
    int rowPitch = pitch;
    if (src.w != dst.w || src.h != dst.h) {
        blender_.Stretch(from, pitch, src.w, src.h, dst.w, dst.h, part, scaled_);
        shown = scaled_.data();
        rowPitch = part.w;
    }
    // Row by row, mirrored, tinted and premultiplied as a kept raster would be, then blended: what the
    // raster's runs would skip (clear texels) or copy (opaque ones) blends to the same pixels.
    row_.resize(static_cast<std::size_t>(part.w));
    for (int j = 0; j < part.h; ++j) {
        const std::uint32_t* in = shown + static_cast<std::ptrdiff_t>(flipY ? part.h - 1 - j : j) * rowPitch;
        SoftBlender::Premultiply(in, row_.data(), part.w, tint, flipX);
        SoftBlender::BlendRow(target.pixels + static_cast<std::ptrdiff_t>(y0 + j) * target.pitch + x0,
                              row_.data(), part.w, mode);
    }
    return true;
}

bool SdlSoftPainter::DrawTriangles(const SDL_Surface& texels, const Affine2D& toOutput, const Rect& local,
                                   const QuadUv& uv, Color color, SDL_BlendMode blend) {
    SDL_Rect covered{};
    if ((blend != SDL_BLENDMODE_BLEND && blend != SDL_BLENDMODE_ADD) ||
        texels.format->format != SDL_PIXELFORMAT_ARGB8888 || SDL_MUSTLOCK(&texels) ||
        SdlQuadPainter::Place(toOutput, local, covered) != SdlQuadPainter::Placement::Rotated)
        return false;
    // SDL places vertices by its scale and viewport: ours are 1 and the whole surface.
    float sx = 0, sy = 0;
    SDL_Rect viewport{};
    SDL_RenderGetScale(renderer_, &sx, &sy);
    SDL_RenderGetViewport(renderer_, &viewport);
    if (sx != 1 || sy != 1 || viewport.x != 0 || viewport.y != 0) return false;

    const SoftTint tint = ToTint(color);
    SdlQuadPainter::Mesh(toOutput, local, uv, {tint.r, tint.g, tint.b, tint.a}, texels.w, texels.h, vertices_,
                         indices_);
    const SoftTexels source{static_cast<const std::uint32_t*>(texels.pixels), texels.w, texels.h,
                            texels.pitch / 4};
    corners_.clear();
    for (std::size_t i = 0; i + 2 < indices_.size(); i += 3) {
        const SDL_Vertex* v[3] = {&vertices_[static_cast<std::size_t>(indices_[i])],
                                  &vertices_[static_cast<std::size_t>(indices_[i + 1])],
                                  &vertices_[static_cast<std::size_t>(indices_[i + 2])]};
        SoftTriangle::Corner c[3];
        for (int k = 0; k < 3; ++k) {
            const SDL_Vertex& p = *v[k];
            // SDL refuses texture coordinates outside [0, 1], and truncates positions to whole pixels.
            if (!(p.tex_coord.x >= 0 && p.tex_coord.x <= 1 && p.tex_coord.y >= 0 && p.tex_coord.y <= 1) ||
                !(std::abs(p.position.x) < 8192 && std::abs(p.position.y) < 8192))
                return false;
            c[k] = {static_cast<int>(p.position.x) * 2, static_cast<int>(p.position.y) * 2,
                    static_cast<int>(p.tex_coord.x * static_cast<float>(texels.w)),
                    static_cast<int>(p.tex_coord.y * static_cast<float>(texels.h))};
        }
        // A triangle with two corners level or plumb may be half of a rectangle, which SDL copies
        // instead.
        for (int a = 0; a < 3; ++a)
            for (int b = a + 1; b < 3; ++b)
                if (v[a]->position.x == v[b]->position.x || v[a]->position.y == v[b]->position.y)
                    return false;
        if (!SoftTriangle::Fits(c, source)) return false;
        corners_.insert(corners_.end(), c, c + 3);
    }
    const SoftTarget target = Target();
    const SoftMode mode = blend == SDL_BLENDMODE_ADD ? SoftMode::Add : SoftMode::Blend;
    for (std::size_t i = 0; i + 2 < corners_.size(); i += 3) {
        const SoftTriangle::Corner c[3] = {corners_[i], corners_[i + 1], corners_[i + 2]};
        triangle_.Fill(target, clip_, source, c, tint, mode);
    }
    return true;
}

void SdlSoftPainter::DrawRaster(const SoftRaster& raster, int x, int y, Color color, bool additive) {
    SoftBlender::Blit(Target(), clip_, raster, x, y, ToTint(color),
                      additive ? SoftMode::Add : SoftMode::Blend);
}

}  // namespace Engine
