#pragma once
// SdlQuadPainter: draws textured and flat quads for the render device. On SDL's software renderer a
// quad that lands on the output axis aligned (upright, mirrored or turned by quarter turns) is blitted:
// SDL's triangle filler costs ten times as much per pixel or more, and samples texels unevenly. Quads
// turned by other angles, and every quad on a GPU renderer, are drawn as triangles.
#include <SDL.h>

#include <vector>

#include "platform/core/Math.h"

namespace Engine {

class SdlVariants;

// Texture coordinates of a quad's edges: u across, v down the texture (v = 0 is the top row).
struct QuadUv {
    float left = 0, right = 1, bottom = 1, top = 0;
};

class SdlQuadPainter {
  public:
    explicit SdlQuadPainter(SDL_Renderer* renderer);

    // `local` is a rectangle in a space (y up) that `toOutput` maps to output pixels (y down). A null
    // texture draws the colour flat with the renderer's draw blend mode; a texture is drawn with
    // `blend`, tinted by `color`; from a tinted or resized copy in `variants` where one pays.
    void Draw(SDL_Texture* texture, const Affine2D& toOutput, const Rect& local, QuadUv uv, Color color,
              SDL_BlendMode blend = SDL_BLENDMODE_BLEND, SdlVariants* variants = nullptr);
    // The same for a quad already in output pixels, axis aligned (crisp text).
    void DrawOutputRect(SDL_Texture* texture, SDL_FRect rect, Color color, SdlVariants* variants = nullptr);

    // Off: every quad goes through the triangle filler, as a reference for tests.
    void SetBlits(bool on) { blits_ = on; }
    bool Blits() const { return blits_; }

    enum class Placement { Upright, QuarterTurned, Rotated };
    // How the quad lands on the output; unless rotated, `out` gets the output pixels it covers.
    static Placement Place(const Affine2D& toOutput, const Rect& local, SDL_Rect& out);
    // The triangles Draw sends SDL for a quad turned off the axes: its vertices, and their indices three
    // at a time. A textured quad (`texWidth` x `texHeight` texels, 0 for none) that SDL's integers could
    // not hold is split into a grid.
    static void Mesh(const Affine2D& toOutput, const Rect& local, QuadUv uv, SDL_Color color, int texWidth,
                     int texHeight, std::vector<SDL_Vertex>& vertices, std::vector<int>& indices);
    // The whole texels (at least one) that a range [a, b] of texture coordinates covers of `size`.
    static void TexelSpan(float a, float b, int size, int& first, int& count);

  private:
    // The same for a quad whose output corners (see Corners) are known.
    static void Mesh(const Affine2D& toOutput, const Rect& local, const Vector2 (&corners)[4], QuadUv uv,
                     SDL_Color color, int texWidth, int texHeight, std::vector<SDL_Vertex>& vertices,
                     std::vector<int>& indices);
    bool Blit(SDL_Texture* texture, const Affine2D& toOutput, const Rect& local, QuadUv uv, SDL_Color color,
              SDL_BlendMode blend, SdlVariants* variants);
    // A flat quad turned off the axes, through the triangle filler only near its edges; false when it
    // misses the clip.
    bool FillTurned(const Affine2D& toOutput, const Rect& local, SDL_Color col);
    void Triangles(SDL_Texture* texture, const Affine2D& toOutput, const Rect& local, QuadUv uv,
                   SDL_Color color);

    SDL_Renderer* renderer_;
    bool blits_;
    std::vector<SDL_Vertex> vertices_;
    std::vector<int> indices_;
};

}  // namespace Engine
