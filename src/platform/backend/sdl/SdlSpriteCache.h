#pragma once
// SdlSpriteCache: SVG sprites rasterised once per drawn size (sizes rounded up to 8 px steps) and kept
// as texels, with a texture made from them the first time SDL draws the sprite (our own blender needs
// none), least recently used first out. Textures are ARGB8888, the software renderer's own format, so its
// blits need no conversion. The turned and scaled copies kept for drawing (SdlRotations, SoftVariants)
// have a budget of their own and go first: remaking a copy costs far less than rasterising the SVG again.
#include <SDL.h>

#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "platform/backend/sdl/LruCache.h"
#include "platform/backend/sdl/SdlHandles.h"
#include "platform/backend/sdl/SdlRotations.h"
#include "platform/backend/sdl/SdlVariants.h"
#include "platform/render/SoftVariants.h"

namespace Engine {

struct SpriteAsset;

struct SdlSprite {
    SurfacePtr raster;    // the texels
    bool opaque = false;  // every texel has full alpha: may be copied without blending
    TexturePtr texture;   // made by SdlSpriteCache::Texture when SDL first draws the sprite
    bool textureFailed = false;
    SdlVariants variants;
    // Copies for drawing it turned, scaled and mirrored, on a budget of their own.
    SdlRotations rotations;
    SoftVariants looks;
    // The raster, its texture and SDL's tinted and resized copies: what it costs the sprites' budget.
    std::size_t Bytes() const {
        const std::size_t texels = raster ? static_cast<std::size_t>(raster->w) * raster->h * 4 : 0;
        return texels + (texture ? texels : 0) + variants.Bytes();
    }
    std::size_t CopyBytes() const { return rotations.Bytes() + looks.Bytes(); }
};

class SdlSpriteCache {
  public:
    explicit SdlSpriteCache(SDL_Renderer* renderer) : renderer_(renderer) {}

    // The sprite as a texture for drawing at about width x height output pixels; null when the SVG
    // cannot be rasterised (reported once).
    SdlSprite* Get(const SpriteAsset& sprite, float width, float height);
    // The sprite's texture, made now when SDL draws it for the first time; null when it cannot be made
    // (reported once).
    SDL_Texture* Texture(SdlSprite& sprite);
    // At the end of a frame: drops the turned and scaled copies of the sprites drawn least recently while
    // the copies hold more than their budget.
    void EndFrame();

    // How many rasterisations ran so far.
    std::size_t RasterCount() const { return rasterCount_; }
    // Memory held: rasters, textures and every copy (SDL's tinted ones as of each sprite's last draw, the
    // turned and scaled ones as of the last EndFrame).
    std::size_t Bytes() const { return cache_.cost() + copyBytes_; }
    static int Quantize(float pixels);
    // Rasters with their textures and SDL's tinted copies; the turned and scaled copies.
    static constexpr std::size_t kSpriteBudgetBytes = 80u << 20;
    static constexpr std::size_t kCopyBudgetBytes = 80u << 20;
    static constexpr std::size_t kBudgetBytes = kSpriteBudgetBytes + kCopyBudgetBytes;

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
    LruCache<Key, SdlSprite, KeyLess> cache_{512, kSpriteBudgetBytes};
    std::set<Key, KeyLess> failed_;
    std::size_t rasterCount_ = 0;
    std::size_t copyBytes_ = 0;
    std::vector<SdlSprite*> holding_;  // EndFrame's scratch: the sprites with copies, latest drawn first
};

}  // namespace Engine
