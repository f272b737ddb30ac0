#pragma once
// SdlSpriteCache: SVG sprites rasterised once per drawn size (sizes rounded up to 8 px steps) and kept
// as textures (and their texels, for turned copies), least recently used first out. Textures are ARGB8888,
// the software renderer's own format, so its blits need no conversion.
#include <SDL.h>

#include <set>
#include <string>
#include <string_view>
#include <tuple>

#include "platform/backend/sdl/LruCache.h"
#include "platform/backend/sdl/SdlHandles.h"
#include "platform/backend/sdl/SdlRotations.h"
#include "platform/backend/sdl/SdlVariants.h"
#include "platform/render/SoftVariants.h"

namespace Engine {

struct SpriteAsset;

struct SdlSprite {
    TexturePtr texture;
    bool opaque = false;  // every texel has full alpha: may be copied without blending
    SdlVariants variants;
    SurfacePtr raster;  // the texels, kept for turned copies
    SdlRotations rotations;
    SoftVariants looks;     // scaled, tinted and mirrored rasters for our own blending
    std::size_t bytes = 0;  // the texture and the raster
    // All it holds, copies included: what it costs the cache's budget.
    std::size_t Bytes() const { return bytes + variants.Bytes() + rotations.Bytes() + looks.Bytes(); }
};

class SdlSpriteCache {
  public:
    explicit SdlSpriteCache(SDL_Renderer* renderer) : renderer_(renderer) {}

    // The sprite as a texture for drawing at about width x height output pixels; null when the SVG
    // cannot be rasterised (reported once).
    SdlSprite* Get(const SpriteAsset& sprite, float width, float height);

    // How many rasterisations ran so far.
    std::size_t RasterCount() const { return rasterCount_; }
    // Texture memory held, turned and tinted copies included (as of each sprite's last draw).
    std::size_t Bytes() const { return cache_.cost(); }
    static int Quantize(float pixels);
    static constexpr std::size_t kBudgetBytes = 160u << 20;

  private:
    // (made in code, path or SVG text, width, height): a sprite made in code has no path, its text
    // names it. Looked up by a view of the asset's own text, so a draw builds no string.
    using Key = std::tuple<bool, std::string, int, int>;
    using KeyView = std::tuple<bool, std::string_view, int, int>;
    SDL_Renderer* renderer_;
    // Compares keys and views as views: a tuple of string and one of string_view are not comparable
    // with every compiler's library.
    struct KeyLess {
        using is_transparent = void;
        static KeyView View(const Key& k) {
            return {std::get<0>(k), std::get<1>(k), std::get<2>(k), std::get<3>(k)};
        }
        static const KeyView& View(const KeyView& k) { return k; }
        template <class A, class B>
        bool operator()(const A& a, const B& b) const {
            return View(a) < View(b);
        }
    };
    // Enough for every sprite of a frame at 1920x1080 with its copies; a budget that is never reached
    // in a play keeps growing from play to play (a long run's memory climbed so past 350 MB).
    LruCache<Key, SdlSprite, KeyLess> cache_{512, kBudgetBytes};
    std::set<Key, KeyLess> failed_;
    std::size_t rasterCount_ = 0;
};

}  // namespace Engine
