#include "platform/backend/sdl/SdlQuad.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Engine {

namespace {

Uint8 Channel(float v) {
    return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

SDL_Color ToSdl(Color c) {
    return {Channel(c.r), Channel(c.g), Channel(c.b), Channel(c.a)};
}

// SDL 2.26's software triangle filler multiplies a vertex's texel coordinate by the triangle's area in
// 32-bit integers (with one bit of sub-pixel precision, so area x4) and crashes on overflow: a 1920x1080
// background does. Large textured quads are split into a grid whose cells stay well below that.
int GridSteps(SDL_Texture* texture, const Vector2 (&c)[4]) {
    if (!texture) return 1;
    int tw = 0, th = 0;
    if (SDL_QueryTexture(texture, nullptr, nullptr, &tw, &th) != 0) return 1;
    const Vector2 e1 = c[1] - c[0], e2 = c[3] - c[0];
    const double area = std::abs(static_cast<double>(e1.x) * e2.y - static_cast<double>(e1.y) * e2.x);
    const double product = 4.0 * area * std::max(tw, th);
    constexpr double kLimit = 1 << 29;  // a quarter of INT_MAX, for rounding inside SDL
    if (product < kLimit) return 1;
    return std::clamp(static_cast<int>(std::ceil(std::sqrt(product / kLimit))), 1, 64);
}

// The same renderer turns a triangle pair that forms an axis-aligned rectangle into a plain copy, and
// gets it wrong when the texture is turned a quarter (its axes swapped): such pairs are sent one
// triangle at a time, which it never merges.
bool QuarterTurned(const Vector2 (&c)[4]) {
    return c[0].x == c[1].x && c[2].x == c[3].x && c[0].y == c[3].y && c[1].y == c[2].y;
}

void Submit(SDL_Renderer* renderer, SDL_Texture* texture, const SDL_Vertex* v, int vertexCount,
            const int* indices, int indexCount, bool oneByOne) {
    if (!oneByOne) {
        SDL_RenderGeometry(renderer, texture, v, vertexCount, indices, indexCount);
        return;
    }
    for (int i = 0; i + 2 < indexCount; i += 3) {
        const SDL_Vertex tri[3] = {v[indices[i]], v[indices[i + 1]], v[indices[i + 2]]};
        SDL_RenderGeometry(renderer, texture, tri, 3, nullptr, 0);
    }
}

}  // namespace

void DrawQuad(SDL_Renderer* renderer, SDL_Texture* texture, const Affine2D& toOutput, const Rect& local,
              QuadUv uv, Color color) {
    const SDL_Color col = ToSdl(color);
    const Vector2 corners[4] = {toOutput.Apply({local.x, local.y}),
                                toOutput.Apply({local.x + local.width, local.y}),
                                toOutput.Apply({local.x + local.width, local.y + local.height}),
                                toOutput.Apply({local.x, local.y + local.height})};
    const int n = GridSteps(texture, corners);
    const bool oneByOne = texture && QuarterTurned(corners);
    if (n == 1) {
        static constexpr int kIndices[6] = {0, 1, 2, 0, 2, 3};
        const SDL_FPoint tex[4] = {
            {uv.left, uv.bottom}, {uv.right, uv.bottom}, {uv.right, uv.top}, {uv.left, uv.top}};
        SDL_Vertex v[4];
        for (int i = 0; i < 4; ++i)
            v[i] = {{corners[i].x, corners[i].y}, col, tex[i]};
        Submit(renderer, texture, v, 4, kIndices, 6, oneByOne);
        return;
    }
    std::vector<SDL_Vertex> v;
    std::vector<int> indices;
    v.reserve(static_cast<std::size_t>((n + 1) * (n + 1)));
    indices.reserve(static_cast<std::size_t>(6 * n * n));
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) {
            const float s = static_cast<float>(i) / static_cast<float>(n),
                        t = static_cast<float>(j) / static_cast<float>(n);
            const Vector2 p = toOutput.Apply({local.x + local.width * s, local.y + local.height * t});
            v.push_back({{p.x, p.y},
                         col,
                         {uv.left + (uv.right - uv.left) * s, uv.bottom + (uv.top - uv.bottom) * t}});
        }
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const int a = j * (n + 1) + i, b = a + 1, c = a + n + 2, d = a + n + 1;
            indices.insert(indices.end(), {a, b, c, a, c, d});
        }
    Submit(renderer, texture, v.data(), static_cast<int>(v.size()), indices.data(),
           static_cast<int>(indices.size()), oneByOne);
}

void DrawOutputRect(SDL_Renderer* renderer, SDL_Texture* texture, SDL_FRect r, Color color) {
    // Output pixels run y down: the rect's low edge is its top row of texels.
    DrawQuad(renderer, texture, Affine2D{}, {r.x, r.y, r.w, r.h}, QuadUv{0, 1, 0, 1}, color);
}

}  // namespace Engine
