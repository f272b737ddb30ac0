/*
 * Turns SVG text into ARGB8888 texels at a rounded size and keeps them for later draws. Get is
 * asked first: it returns a cached sprite or rasterises one, and the key's failure is remembered
 * when that goes wrong. Texture then adds an SDL texture to such a sprite on demand. EndFrame runs
 * after the draws and trims the turned and scaled copies that drawing left on the sprites, which
 * are counted apart from the cache's own cost.
 */
#include "platform/backend/sdl/SdlSpriteCache.h"

#include <SDL_image.h>

#include <algorithm>
#include <cmath>

#include "platform/core/Log.h"
#include "platform/data/SpriteAsset.h"

namespace Engine {

namespace {
constexpr int kStep = 8;
constexpr int kMaxSide = 4096;

// Expects 32-bit texels with alpha in the top byte, as Get's conversion to ARGB8888 gives. Rows
// are stepped by pitch, since they may be padded.
bool Opaque(const SDL_Surface& s) {
    for (int y = 0; y < s.h; ++y) {
        const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s.pixels) + y * s.pitch);
        for (int x = 0; x < s.w; ++x)
            if ((row[x] & 0xFF000000u) != 0xFF000000u) return false;
    }
    return true;
}
}  // namespace

int SdlSpriteCache::Quantize(float pixels) {
    // Written as a negation so that NaN takes this way too, along with zero and negative sizes.
    if (!(pixels > 0)) return kStep;
    // 100 px gives ceil(12.5) * 8 = 104, while 96 stays 96. The cap comes before the cast, as a
    // huge float would not fit an int.
    const int up =
        static_cast<int>(std::ceil(std::min(pixels, static_cast<float>(kMaxSide)) / kStep)) * kStep;
    return std::clamp(up, kStep, kMaxSide);
}

SdlSprite* SdlSpriteCache::Get(const SpriteAsset& sprite, float width, float height) {
    // Sprites made in code may have no path: their text is their name then.
    const bool made = sprite.path.empty();
    const KeyView view{made, made ? std::string_view(sprite.svg) : std::string_view(sprite.path),
                       Quantize(width), Quantize(height)};
    if (SdlSprite* hit = cache_.Find(view)) {
        // The copies its last draws made count against the budget too.
        cache_.SetFrontCost(hit->Bytes());
        return hit;
    }
    // A sprite that failed at this size is neither tried nor logged again.
    if (failed_.find(view) != failed_.end()) return nullptr;

    ++rasterCount_;
    const Key key{made, std::string(std::get<1>(view)), std::get<2>(view), std::get<3>(view)};
    const int w = std::get<2>(key), h = std::get<3>(key);
    SDL_RWops* rw = SDL_RWFromConstMem(sprite.svg.data(), static_cast<int>(sprite.svg.size()));
    SurfacePtr raster(rw ? IMG_LoadSizedSVG_RW(rw, w, h) : nullptr);
    // IMG_LoadSizedSVG_RW leaves the stream open, so it is closed here whether or not the load
    // worked.
    if (rw) SDL_RWclose(rw);
    SurfacePtr surface(raster ? SDL_ConvertSurfaceFormat(raster.get(), SDL_PIXELFORMAT_ARGB8888, 0)
                              : nullptr);
    if (!surface) {
        failed_.insert(key);
        Log::Error("render: cannot rasterise sprite '" + sprite.path + "' at " + std::to_string(w) + "x" +
                   std::to_string(h) + ": " + SDL_GetError());
        return nullptr;
    }
    SdlSprite entry;
    entry.opaque = Opaque(*surface);
    entry.raster = std::move(surface);
    const std::size_t bytes = entry.Bytes();
    return &cache_.Insert(key, std::move(entry), bytes);
}

SDL_Texture* SdlSpriteCache::Texture(SdlSprite& sprite) {
    // A failed attempt is final for this entry, so a draw in every frame does not repeat the call
    // and its log line.
    if (sprite.texture || sprite.textureFailed) return sprite.texture.get();
    sprite.texture.reset(SDL_CreateTextureFromSurface(renderer_, sprite.raster.get()));
    if (!sprite.texture) {
        sprite.textureFailed = true;
        Log::Error(std::string("render: cannot make a sprite's texture: ") + SDL_GetError());
        return nullptr;
    }
    SDL_SetTextureBlendMode(sprite.texture.get(), SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(sprite.texture.get(), SDL_ScaleModeLinear);
    return sprite.texture.get();
}

void SdlSpriteCache::EndFrame() {
    holding_.clear();
    std::size_t total = 0;
    cache_.ForEach([&](SdlSprite& s) {
        if (const std::size_t b = s.CopyBytes()) {
            total += b;
            holding_.push_back(&s);
        }
    });
    // The sprite cache keeps them in the order they were drawn: the last ones drawn longest ago.
    while (total > kCopyBudgetBytes && holding_.size() > 1) {
        // With copies of 50, 30 and 20 MiB, latest drawn first, the 20 go and the loop stops at
        // 80. The latest sprite keeps its copies even when they alone exceed the budget.
        total -= holding_.back()->CopyBytes();
        holding_.back()->rotations.Clear();
        holding_.back()->looks.Clear();
        holding_.pop_back();
    }
    copyBytes_ = total;
}

}  // namespace Engine
