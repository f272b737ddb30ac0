#pragma once
// SdlSpriteCache: SVG sprites rasterised once per drawn size (sizes rounded up to 8 px steps) and kept
// as textures, least recently used first out. Textures are ARGB8888, the software renderer's own
// format, so its blits need no conversion.
#include <SDL.h>

#include <set>
#include <string>
#include <tuple>

#include "platform/backend/sdl/LruCache.h"
#include "platform/backend/sdl/SdlHandles.h"
#include "platform/backend/sdl/SdlVariants.h"

namespace Engine {

struct SpriteAsset;

struct SdlSprite {
    TexturePtr texture;
    bool opaque = false;  // every texel has full alpha: may be copied without blending
    SdlVariants variants;
};

class SdlSpriteCache {
  public:
    explicit SdlSpriteCache(SDL_Renderer* renderer) : renderer_(renderer) {}

    // The sprite as a texture for drawing at about width x height output pixels; null when the SVG
    // cannot be rasterised (reported once).
    SdlSprite* Get(const SpriteAsset& sprite, float width, float height);

    // How many rasterisations ran so far.
    std::size_t RasterCount() const { return rasterCount_; }
    static int Quantize(float pixels);

  private:
    using Key = std::tuple<std::string, int, int>;
    SDL_Renderer* renderer_;
    LruCache<Key, SdlSprite> cache_{512, 192u << 20};
    std::set<Key> failed_;
    std::size_t rasterCount_ = 0;
};

}  // namespace Engine
