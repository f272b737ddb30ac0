#pragma once
// Draws one quad with SDL_RenderGeometry, so rotation, scale and cropping all come from the vertices.
#include <SDL.h>

#include "platform/core/Math.h"

namespace Engine {

// Texture coordinates of a quad's edges: u across, v down the texture (v = 0 is the top row).
struct QuadUv {
    float left = 0, right = 1, bottom = 1, top = 0;
};

// `local` is a rectangle in a space (y up) that `toOutput` maps to output pixels (y down). A null
// texture draws the colour flat. The renderer's blend mode must already be set for flat quads.
void DrawQuad(SDL_Renderer* renderer, SDL_Texture* texture, const Affine2D& toOutput, const Rect& local,
              QuadUv uv, Color color);
// The same for a quad already in output pixels, axis aligned (crisp text).
void DrawOutputRect(SDL_Renderer* renderer, SDL_Texture* texture, SDL_FRect rect, Color color);

}  // namespace Engine
