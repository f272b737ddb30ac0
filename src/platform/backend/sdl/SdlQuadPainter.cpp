#include "platform/backend/sdl/SdlQuadPainter.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/backend/sdl/SdlVariants.h"

namespace Engine {

namespace {

Uint8 Channel(float v) {
    return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

SDL_Color ToSdl(Color c) {
    return {Channel(c.r), Channel(c.g), Channel(c.b), Channel(c.a)};
}

bool IsSoftware(SDL_Renderer* renderer) {
    SDL_RendererInfo info{};
    return SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
}

// SDL 2.26's software triangle filler multiplies a vertex's texel coordinate by the triangle's area in
// 32-bit integers (with one bit of sub-pixel precision, so area x4) and crashes on overflow: a 1920x1080
// background does. Large textured quads are split into a grid whose cells stay well below that.
int GridSteps(int tw, int th, const Vector2 (&c)[4]) {
    if (tw <= 0 || th <= 0) return 1;
    const Vector2 e1 = c[1] - c[0], e2 = c[3] - c[0];
    const double area = std::abs(static_cast<double>(e1.x) * e2.y - static_cast<double>(e1.y) * e2.x);
    const double product = 4.0 * area * std::max(tw, th);
    constexpr double kLimit = 1 << 29;  // a quarter of INT_MAX, for rounding inside SDL
    if (product < kLimit) return 1;
    return std::clamp(static_cast<int>(std::ceil(std::sqrt(product / kLimit))), 1, 64);
}

// The quad's corners in output pixels, counter-clockwise from its local origin corner.
void Corners(const Affine2D& toOutput, const Rect& local, Vector2 (&c)[4]) {
    c[0] = toOutput.Apply({local.x, local.y});
    c[1] = toOutput.Apply({local.x + local.width, local.y});
    c[2] = toOutput.Apply({local.x + local.width, local.y + local.height});
    c[3] = toOutput.Apply({local.x, local.y + local.height});
}

// The same renderer turns a triangle pair that forms an axis-aligned rectangle into a plain copy, and
// gets it wrong when the texture is turned a quarter (its axes swapped): such pairs are sent one
// triangle at a time, which it never merges.
bool QuarterTurned(const Vector2 (&c)[4]) {
    return c[0].x == c[1].x && c[2].x == c[3].x && c[0].y == c[3].y && c[1].y == c[2].y;
}

// The triangle filler covers the pixels from floor(low edge) up to, not including, floor(high edge).
// Edges within float noise of a whole pixel count as on it: a 1920 px background placed at -0.00001
// must not grow a row and become a scaled blit.
int PixelEdge(float v) {
    return static_cast<int>(std::floor(std::round(v * 64.0f) / 64.0f));
}

}  // namespace

SdlQuadPainter::SdlQuadPainter(SDL_Renderer* renderer) : renderer_(renderer), blits_(IsSoftware(renderer)) {}

void SdlQuadPainter::Draw(SDL_Texture* texture, const Affine2D& toOutput, const Rect& local, QuadUv uv,
                          Color color, SDL_BlendMode blend, SdlVariants* variants) {
    const SDL_Color col = ToSdl(color);
    if (texture) SDL_SetTextureBlendMode(texture, blend);
    if (blits_ && Blit(texture, toOutput, local, uv, col, blend, variants)) return;
    if (blits_ && !texture && FillTurned(toOutput, local, col)) return;
    Triangles(texture, toOutput, local, uv, col);
}

bool SdlQuadPainter::FillTurned(const Affine2D& toOutput, const Rect& local, SDL_Color col) {
    SDL_Rect clip{};
    if (SDL_RenderIsClipEnabled(renderer_) == SDL_TRUE) {
        SDL_RenderGetClipRect(renderer_, &clip);
    } else {
        SDL_GetRendererOutputSize(renderer_, &clip.w, &clip.h);
    }
    Vector2 c[4];
    Corners(toOutput, local, c);
    float top = c[0].y, bottom = c[0].y;
    for (const Vector2& p : c) {
        top = std::min(top, p.y);
        bottom = std::max(bottom, p.y);
    }
    // Rows the triangles may touch (one to spare for their rounding), within the clip.
    const int y0 = std::max(clip.y, static_cast<int>(std::floor(top)) - 1),
              y1 = std::min(clip.y + clip.h, static_cast<int>(std::ceil(bottom)) + 1);
    if (clip.w <= 0 || y0 >= y1) return false;
    // Where the line y = row crosses the quad (convex): [lo, hi], false when it misses it.
    const auto across = [&](float row, float& lo, float& hi) {
        lo = std::numeric_limits<float>::max();
        hi = std::numeric_limits<float>::lowest();
        for (int i = 0; i < 4; ++i) {
            const Vector2 p = c[i], q = c[(i + 1) % 4];
            if (p.y == q.y || (p.y - row) * (q.y - row) > 0) continue;
            const float x = p.x + (row - p.y) * (q.x - p.x) / (q.y - p.y);
            lo = std::min(lo, x);
            hi = std::max(hi, x);
        }
        return lo <= hi;
    };
    // Pixels two away from the quad's edges are on the same side of them for the triangle filler, whatever
    // its rounding.
    constexpr float kMargin = 2;
    constexpr int kSlab = 64;
    const bool opaque = col.a == 255;
    SDL_SetRenderDrawColor(renderer_, col.r, col.g, col.b, col.a);
    // The triangles cost the pixels of their bounds within the clip: in slabs of rows, each clipped to the
    // quad's own span there, a turned band costs about its own area. An opaque quad's inside, where both
    // edges of a slab cross it, is a plain fill (a convex quad holds the hull of two cross sections).
    for (int sy = y0; sy < y1; sy += kSlab) {
        const int sh = std::min(kSlab, y1 - sy);
        const float ya = static_cast<float>(sy) - kMargin, yb = static_cast<float>(sy + sh) + kMargin;
        float lo0, hi0, lo1, hi1;
        const bool crossA = across(ya, lo0, hi0), crossB = across(yb, lo1, hi1);
        float lo = std::min(crossA ? lo0 : std::numeric_limits<float>::max(),
                            crossB ? lo1 : std::numeric_limits<float>::max());
        float hi = std::max(crossA ? hi0 : std::numeric_limits<float>::lowest(),
                            crossB ? hi1 : std::numeric_limits<float>::lowest());
        for (const Vector2& p : c)
            if (p.y >= ya && p.y <= yb) {
                lo = std::min(lo, p.x);
                hi = std::max(hi, p.x);
            }
        if (lo > hi) continue;
        const int xa = std::max(clip.x, static_cast<int>(std::floor(lo - kMargin))),
                  xb = std::min(clip.x + clip.w, static_cast<int>(std::ceil(hi + kMargin)));
        if (xa >= xb) continue;
        int ix0 = xb, ix1 = xb;  // the plain fill's columns, none by default
        if (opaque && crossA && crossB) {
            ix0 = std::clamp(static_cast<int>(std::ceil(std::max(lo0, lo1) + kMargin)), xa, xb);
            ix1 = std::clamp(static_cast<int>(std::floor(std::min(hi0, hi1) - kMargin)), xa, xb);
            if (ix1 <= ix0) ix0 = ix1 = xb;
        }
        if (ix1 > ix0) {
            // Inside the clip (the sides before it narrowed it).
            SDL_RenderSetClipRect(renderer_, &clip);
            const SDL_Rect inner{ix0, sy, ix1 - ix0, sh};
            SDL_RenderFillRect(renderer_, &inner);
        }
        const SDL_Rect sides[2] = {{xa, sy, ix0 - xa, sh}, {ix1, sy, xb - ix1, sh}};
        for (const SDL_Rect& side : sides) {
            if (side.w <= 0) continue;
            SDL_RenderSetClipRect(renderer_, &side);
            Triangles(nullptr, toOutput, local, QuadUv{}, col);
        }
    }
    SDL_RenderSetClipRect(renderer_, &clip);
    return true;
}

void SdlQuadPainter::DrawOutputRect(SDL_Texture* texture, SDL_FRect r, Color color, SdlVariants* variants) {
    // Output pixels run y down: the rect's low edge is its top row of texels.
    Draw(texture, Affine2D{}, {r.x, r.y, r.w, r.h}, QuadUv{0, 1, 0, 1}, color, SDL_BLENDMODE_BLEND, variants);
}

SdlQuadPainter::Placement SdlQuadPainter::Place(const Affine2D& toOutput, const Rect& local, SDL_Rect& out) {
    const Vector2 origin = toOutput.Apply({local.x, local.y});
    const Vector2 alongX = toOutput.ApplyVector({local.width, 0}),
                  alongY = toOutput.ApplyVector({0, local.height});
    // How far (output pixels) the corners may stray from an axis-aligned rectangle: a turn computed as
    // 90 degrees leaves a cosine of about 1e-8, not 0.
    constexpr float kSlack = 1.0f / 64;
    Placement placement = Placement::Rotated;
    if (std::abs(alongX.y) + std::abs(alongY.x) < kSlack)
        placement = Placement::Upright;
    else if (std::abs(alongX.x) + std::abs(alongY.y) < kSlack)
        placement = Placement::QuarterTurned;
    else
        return placement;
    // The blit covers the pixels the triangles would.
    const Vector2 end = origin + alongX + alongY;
    const int x0 = PixelEdge(std::min(origin.x, end.x)), x1 = PixelEdge(std::max(origin.x, end.x));
    const int y0 = PixelEdge(std::min(origin.y, end.y)), y1 = PixelEdge(std::max(origin.y, end.y));
    out = {x0, y0, x1 - x0, y1 - y0};
    return placement;
}

void SdlQuadPainter::TexelSpan(float a, float b, int size, int& first, int& count) {
    const float lo = std::clamp(std::min(a, b), 0.0f, 1.0f), hi = std::clamp(std::max(a, b), 0.0f, 1.0f);
    int x0 = static_cast<int>(std::lround(lo * static_cast<float>(size)));
    int x1 = static_cast<int>(std::lround(hi * static_cast<float>(size)));
    if (x1 <= x0) {
        if (x0 >= size) x0 = size - 1;
        x1 = x0 + 1;
    }
    first = x0;
    count = x1 - x0;
}

bool SdlQuadPainter::Blit(SDL_Texture* texture, const Affine2D& toOutput, const Rect& local, QuadUv uv,
                          SDL_Color col, SDL_BlendMode blend, SdlVariants* variants) {
    SDL_Rect dst{};
    const Placement placement = Place(toOutput, local, dst);
    if (placement == Placement::Rotated) return false;
    if (dst.w <= 0 || dst.h <= 0) return true;

    if (!texture) {
        SDL_SetRenderDrawColor(renderer_, col.r, col.g, col.b, col.a);
        SDL_RenderFillRect(renderer_, &dst);
        return true;
    }
    int tw = 0, th = 0;
    if (SDL_QueryTexture(texture, nullptr, nullptr, &tw, &th) != 0 || tw <= 0 || th <= 0) return true;
    SDL_Rect src;
    TexelSpan(uv.left, uv.right, tw, src.x, src.w);
    TexelSpan(uv.top, uv.bottom, th, src.y, src.h);
    if (variants) {
        // A copy takes the output's size only when it holds the whole texture; a crop keeps its texels.
        const bool whole = src.x == 0 && src.y == 0 && src.w == tw && src.h == th;
        const bool turned = placement == Placement::QuarterTurned;
        const int w = whole ? (turned ? dst.h : dst.w) : tw, h = whole ? (turned ? dst.w : dst.h) : th;
        if ((col.r & col.g & col.b & col.a) != 255 || w != tw || h != th) {
            if (SDL_Texture* copy = variants->Get(renderer_, texture, col, w, h)) {
                texture = copy;
                SDL_SetTextureBlendMode(texture, blend);
                if (whole) src = {0, 0, w, h};
                col = {255, 255, 255, 255};
            }
        }
    }
    SDL_SetTextureColorMod(texture, col.r, col.g, col.b);
    SDL_SetTextureAlphaMod(texture, col.a);

    // Mirrored where u (across the texture) runs against output x, or v (down it) against output y.
    const Vector2 alongX = toOutput.ApplyVector({local.width, 0}),
                  alongY = toOutput.ApplyVector({0, local.height});
    const float du = uv.right - uv.left, dv = uv.top - uv.bottom;
    int flip = SDL_FLIP_NONE;
    if (placement == Placement::Upright) {
        if (alongX.x * du < 0) flip |= SDL_FLIP_HORIZONTAL;
        if (alongY.y * dv < 0) flip |= SDL_FLIP_VERTICAL;
        if (flip == SDL_FLIP_NONE)
            SDL_RenderCopy(renderer_, texture, &src, &dst);
        else
            SDL_RenderCopyEx(renderer_, texture, &src, &dst, 0, nullptr, static_cast<SDL_RendererFlip>(flip));
        return true;
    }
    // A quarter turn: u runs down the output, v across it. SDL flips the source, then turns it
    // clockwise; 90 degrees sends +u to +y and +v to -x. Turning about the corner of an unturned rect
    // placed right of the output one keeps every position whole, whatever the sizes' parity.
    if (alongX.y * du < 0) flip |= SDL_FLIP_HORIZONTAL;
    if (alongY.x * dv > 0) flip |= SDL_FLIP_VERTICAL;
    const SDL_Rect unturned{dst.x + dst.w, dst.y, dst.h, dst.w};
    const SDL_Point corner{0, 0};
    SDL_RenderCopyEx(renderer_, texture, &src, &unturned, 90, &corner, static_cast<SDL_RendererFlip>(flip));
    return true;
}

void SdlQuadPainter::Mesh(const Affine2D& toOutput, const Rect& local, QuadUv uv, SDL_Color col, int texWidth,
                          int texHeight, std::vector<SDL_Vertex>& vertices, std::vector<int>& indices) {
    Vector2 corners[4];
    Corners(toOutput, local, corners);
    Mesh(toOutput, local, corners, uv, col, texWidth, texHeight, vertices, indices);
}

void SdlQuadPainter::Mesh(const Affine2D& toOutput, const Rect& local, const Vector2 (&corners)[4], QuadUv uv,
                          SDL_Color col, int texWidth, int texHeight, std::vector<SDL_Vertex>& vertices,
                          std::vector<int>& indices) {
    const int n = GridSteps(texWidth, texHeight, corners);
    vertices.clear();
    indices.clear();
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) {
            const float s = static_cast<float>(i) / static_cast<float>(n),
                        t = static_cast<float>(j) / static_cast<float>(n);
            const Vector2 p = toOutput.Apply({local.x + local.width * s, local.y + local.height * t});
            vertices.push_back({{p.x, p.y},
                                col,
                                {uv.left + (uv.right - uv.left) * s, uv.bottom + (uv.top - uv.bottom) * t}});
        }
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const int a = j * (n + 1) + i, b = a + 1, c = a + n + 2, d = a + n + 1;
            indices.insert(indices.end(), {a, b, c, a, c, d});
        }
}

void SdlQuadPainter::Triangles(SDL_Texture* texture, const Affine2D& toOutput, const Rect& local, QuadUv uv,
                               SDL_Color col) {
    int tw = 0, th = 0;
    // Vertex colours tint here; a blit's modulation must not add to them.
    if (texture) {
        SDL_SetTextureColorMod(texture, 255, 255, 255);
        SDL_SetTextureAlphaMod(texture, 255);
        if (SDL_QueryTexture(texture, nullptr, nullptr, &tw, &th) != 0) tw = th = 0;
    }
    Vector2 corners[4];
    Corners(toOutput, local, corners);
    Mesh(toOutput, local, corners, uv, col, tw, th, vertices_, indices_);
    if (!(texture && QuarterTurned(corners))) {
        SDL_RenderGeometry(renderer_, texture, vertices_.data(), static_cast<int>(vertices_.size()),
                           indices_.data(), static_cast<int>(indices_.size()));
        return;
    }
    for (std::size_t i = 0; i + 2 < indices_.size(); i += 3) {
        const SDL_Vertex tri[3] = {vertices_[indices_[i]], vertices_[indices_[i + 1]],
                                   vertices_[indices_[i + 2]]};
        SDL_RenderGeometry(renderer_, texture, tri, 3, nullptr, 0);
    }
}

}  // namespace Engine
