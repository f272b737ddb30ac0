#pragma once
// SdlRotations: turned copies of one sprite raster, for SDL's software renderer. Its triangle filler
// costs ten times a blit per pixel or more, and enemy parts turn all the time, but mostly back and
// forth through the same few angles. A quad that lands turned is drawn from a copy turned and scaled
// here (angle in steps of kAngleStep degrees, sides in quarter pixels), sampled texel by texel as the
// triangle filler does, then blitted at the nearest whole pixel. Owned next to the raster; at most
// kCopies per sprite; their bytes are charged to the sprite cache's budget for copies.
#include <SDL.h>

#include <cstdint>
#include <vector>

#include "platform/backend/sdl/SdlHandles.h"
#include "platform/core/Math.h"
#include "platform/render/SoftRaster.h"

namespace Engine {

struct QuadUv;

class SdlRotations {
  public:
    static constexpr float kAngleStep = 1.0f;
    static constexpr std::size_t kCopies = 24;

    struct Placed {
        SDL_Texture* texture = nullptr;      // null: draw the quad as triangles
        const SoftRaster* texels = nullptr;  // the same copy premultiplied, for our own blending
        SDL_Rect dst{};
    };
    // The quad (as SdlQuadPainter::Draw takes it) over the whole `raster` as a turned copy and where
    // to blit it; no copy when the quad is sheared or very large. The copy is a texture for SDL, or with
    // a null renderer only premultiplied texels for our own blending.
    Placed Get(SDL_Renderer* renderer, const SDL_Surface& raster, SDL_BlendMode blend,
               const Affine2D& toOutput, const Rect& local, const QuadUv& uv);
    // Texels held by the copies made so far.
    std::size_t Bytes() const { return bytes_; }
    // Forgets every copy.
    void Clear() {
        copies_.clear();
        bytes_ = 0;
    }

  private:
    struct Key {
        std::int32_t angle, width, height;  // steps of kAngleStep; quarter pixels
        bool mirrored, flipU, flipV;
        bool operator==(const Key&) const = default;
    };
    struct Copy {
        Key key;
        TexturePtr texture;
        SoftRaster texels;
        float x0 = 0, y0 = 0;  // the copy's top left corner relative to the quad's origin corner
        int width = 0, height = 0;
        bool made = false, failed = false;
        std::size_t bytes = 0;
    };
    static Copy Make(SDL_Renderer* renderer, const SDL_Surface& raster, SDL_BlendMode blend, const Key& key);

    std::vector<Copy> copies_;  // most recently used first; not made yet: asked once
    std::size_t bytes_ = 0;
};

}  // namespace Engine
