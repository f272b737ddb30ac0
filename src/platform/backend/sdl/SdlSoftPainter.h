#pragma once
// SdlSoftPainter: draws sprites into the software renderer's own surface with our blender
// (SoftBlender) instead of SDL's modulating, additive and scaling blitters, which cost most of a battle
// frame. It samples, tints and mirrors as SDL does, so the pictures stay the same; SDL keeps what it
// does fast (opaque copies, fills, text, present). Its queued draws are flushed before each of ours,
// so the order of the frame holds.
#include <SDL.h>

#include <cstdint>
#include <vector>

#include "platform/core/Math.h"
#include "platform/render/SoftBlender.h"
#include "platform/render/SoftRaster.h"
#include "platform/render/SoftTriangle.h"

namespace Engine {

struct QuadUv;
struct SdlSprite;
class SoftVariants;

class SdlSoftPainter {
  public:
    SdlSoftPainter(SDL_Renderer* renderer, SDL_Surface* target);

    // Draws leave the pixels outside `clip` (output pixels) alone.
    void SetClip(const SDL_Rect& clip);
    // The sprite over the quad as SdlQuadPainter::Draw takes it; false: leave it to SDL (a quad turned
    // off the axes, a crop turned a quarter, an untinted opaque sprite, which SDL copies fast).
    bool DrawSprite(SdlSprite& sprite, const Affine2D& toOutput, const Rect& local, const QuadUv& uv,
                    Color color, bool additive);
    // The same for any straight ARGB8888 texels (`opaque`: every one has full alpha) with their looks.
    bool DrawTexels(const SDL_Surface& texels, bool opaque, SoftVariants& looks, const Affine2D& toOutput,
                    const Rect& local, const QuadUv& uv, Color color, bool additive);
    // Texels over a quad turned off the axes, as the triangles SDL would fill for SdlQuadPainter::Draw
    // with `blend`, and the same pixels; false: leave it to SDL (a plain copy, or a quad or renderer
    // state its filler would treat another way).
    bool DrawTriangles(const SDL_Surface& texels, const Affine2D& toOutput, const Rect& local,
                       const QuadUv& uv, Color color, SDL_BlendMode blend);
    // A premultiplied raster with its top left texel at (x, y), tinted.
    void DrawRaster(const SoftRaster& raster, int x, int y, Color color, bool additive);

  private:
    SoftTarget Target();

    SDL_Renderer* renderer_;
    SDL_Surface* target_;
    SoftRect clip_;
    SoftBlender blender_;
    SoftRaster once_;                    // a look turned a quarter drawn once, remade per draw
    std::vector<std::uint32_t> scaled_;  // its texels scaled, before the tint
    std::vector<std::uint32_t> turned_;  // and turned a quarter
    std::vector<std::uint32_t> row_;     // a row of a look drawn once, premultiplied
    std::vector<SDL_Vertex> vertices_;   // a turned quad's triangles
    std::vector<int> indices_;
    std::vector<SoftTriangle::Corner> corners_;
    SoftTriangle triangle_;
};

}  // namespace Engine
