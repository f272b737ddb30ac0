#include "platform/backend/sdl/SdlRotations.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/backend/sdl/SdlQuadPainter.h"

namespace Engine {

namespace {
constexpr float kDegrees = 180.0f / std::numbers::pi_v<float>;
constexpr int kMaxSide = 2048;

// The quantised edges: `along` the quad's first edge (u) and `across` its second (v), output pixels.
void Edges(float degrees, float width, float height, bool mirrored, Vector2& along, Vector2& across) {
    const float r = degrees / kDegrees;
    along = {std::cos(r) * width, std::sin(r) * width};
    // Output y runs down: the second edge is a quarter turn from the first, one way or the other.
    const Vector2 normal{-std::sin(r), std::cos(r)};
    across = {normal.x * height * (mirrored ? -1.0f : 1.0f), normal.y * height * (mirrored ? -1.0f : 1.0f)};
}
}  // namespace

SdlRotations::Placed SdlRotations::Get(SDL_Renderer* renderer, const SDL_Surface& raster, SDL_BlendMode blend,
                                       const Affine2D& toOutput, const Rect& local, const QuadUv& uv) {
    Placed placed;
    const Vector2 origin = toOutput.Apply({local.x, local.y});
    const Vector2 a = toOutput.ApplyVector({local.width, 0}), b = toOutput.ApplyVector({0, local.height});
    const float width = a.Magnitude(), height = b.Magnitude();
    if (!(width > 0) || !(height > 0) || width > kMaxSide || height > kMaxSide) return placed;
    // Only turned rectangles: a shear (a turned parent scaled unevenly) keeps the triangles.
    const float cross = a.x * b.y - a.y * b.x, dot = a.x * b.x + a.y * b.y;
    if (std::abs(dot) > 1e-3f * width * height) return placed;
    const float degrees = std::atan2(a.y, a.x) * kDegrees;
    Key key{static_cast<std::int32_t>(std::lround(degrees / kAngleStep)),
            static_cast<std::int32_t>(std::lround(width * 1)),
            static_cast<std::int32_t>(std::lround(height * 1)),
            cross < 0,
            uv.right < uv.left,
            uv.bottom < uv.top};
    auto it = std::find_if(copies_.begin(), copies_.end(), [&](const Copy& c) { return c.key == key; });
    if (it == copies_.end()) {
        // A turn seen once may never come back (a part spinning away): it is made when asked again.
        if (copies_.size() >= kCopies) {
            bytes_ -= copies_.back().bytes;
            copies_.pop_back();
        }
        copies_.insert(copies_.begin(), Copy{key, nullptr, {}, 0, 0, 0, 0, false, false});
        return placed;
    }
    std::rotate(copies_.begin(), it, it + 1);
    it = copies_.begin();
    if (it->failed) return placed;
    // Made for the other drawer (our blending switched on or off): made again.
    if (!it->made || (renderer != nullptr) != (it->texture != nullptr)) {
        Copy made = Make(renderer, raster, blend, key);
        if (!made.made) {
            it->failed = true;
            return placed;
        }
        bytes_ = bytes_ - it->bytes + made.bytes;
        *it = std::move(made);
    }
    if (it->texture) {
        SDL_SetTextureBlendMode(it->texture.get(), blend);
        placed.texture = it->texture.get();
    } else {
        placed.texels = &it->texels;
    }
    placed.dst = {static_cast<int>(std::lround(origin.x + it->x0)),
                  static_cast<int>(std::lround(origin.y + it->y0)), it->width, it->height};
    return placed;
}

SdlRotations::Copy SdlRotations::Make(SDL_Renderer* renderer, const SDL_Surface& raster, SDL_BlendMode blend,
                                      const Key& key) {
    Copy copy;
    copy.key = key;
    Vector2 along, across;
    Edges(static_cast<float>(key.angle) * kAngleStep, static_cast<float>(key.width) / 1,
          static_cast<float>(key.height) / 1, key.mirrored, along, across);
    const float xs[4] = {0, along.x, across.x, along.x + across.x};
    const float ys[4] = {0, along.y, across.y, along.y + across.y};
    const float minX = *std::min_element(xs, xs + 4), maxX = *std::max_element(xs, xs + 4);
    const float minY = *std::min_element(ys, ys + 4), maxY = *std::max_element(ys, ys + 4);
    copy.x0 = std::floor(minX);
    copy.y0 = std::floor(minY);
    const int w = static_cast<int>(std::ceil(maxX) - copy.x0),
              h = static_cast<int>(std::ceil(maxY) - copy.y0);
    if (w <= 0 || h <= 0 || raster.format->format != SDL_PIXELFORMAT_ARGB8888) return copy;
    SurfacePtr out(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888));
    if (!out) return copy;
    // Each output pixel centre maps back to (s, t) along the two edges, then to its nearest texel.
    const float det = along.x * across.y - along.y * across.x;
    if (det == 0) return copy;
    const float is0 = across.y / det, is1 = -across.x / det, it0 = -along.y / det, it1 = along.x / det;
    const int tw = raster.w, th = raster.h;
    for (int j = 0; j < h; ++j) {
        auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(out->pixels) + j * out->pitch);
        const float py = copy.y0 + static_cast<float>(j) + 0.5f;
        for (int i = 0; i < w; ++i) {
            const float px = copy.x0 + static_cast<float>(i) + 0.5f;
            const float s = is0 * px + is1 * py, t = it0 * px + it1 * py;
            if (s < 0 || s >= 1 || t < 0 || t >= 1) {
                row[i] = 0;
                continue;
            }
            // s runs from the quad's left edge (u = uv.left), t from its bottom edge (v = uv.bottom).
            const float u = key.flipU ? 1 - s : s, v = key.flipV ? t : 1 - t;
            const int x = std::min(tw - 1, static_cast<int>(u * static_cast<float>(tw)));
            const int y = std::min(th - 1, static_cast<int>(v * static_cast<float>(th)));
            row[i] = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(raster.pixels) +
                                                     y * raster.pitch)[x];
        }
    }
    copy.width = w;
    copy.height = h;
    if (!renderer) {
        copy.texels.Assign(static_cast<const std::uint32_t*>(out->pixels), out->pitch / 4, w, h);
        copy.bytes = copy.texels.Bytes();
        copy.made = true;
        return copy;
    }
    copy.texture.reset(SDL_CreateTextureFromSurface(renderer, out.get()));
    if (copy.texture) {
        SDL_SetTextureBlendMode(copy.texture.get(), blend);
        copy.bytes = static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4;
        copy.made = true;
    }
    return copy;
}

}  // namespace Engine
