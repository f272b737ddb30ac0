/*
 * Keeps a few ready-made copies of a texture, each for one exact tint and size. Get looks for the
 * slot, claims one if there is none, moves it to the front and counts the request; the second
 * request has Make render the copy. Until then, and after a failure, the caller gets null and
 * draws the source itself.
 */
#include "platform/backend/sdl/SdlVariants.h"

#include <algorithm>

namespace Engine {

SDL_Texture* SdlVariants::Get(SDL_Renderer* renderer, SDL_Texture* source, SDL_Color color, int width,
                              int height) {
    const auto same = [&](const Copy& c) {
        return c.color.r == color.r && c.color.g == color.g && c.color.b == color.b && c.color.a == color.a &&
               c.width == width && c.height == height;
    };
    auto it = std::find_if(copies_.begin(), copies_.begin() + used_, same);
    if (it == copies_.begin() + used_) {
        // A new variant takes a free slot, else the least recently asked one that holds no copy, so a
        // fade passing through many tints does not push out a steady one.
        if (used_ < copies_.size()) {
            it = copies_.begin() + used_++;
        } else {
            // The search runs from the oldest slot and stops short of the front one. If it finds
            // no slot without a copy, the last slot is reused and its copy dropped.
            it = copies_.end() - 1;
            for (auto c = copies_.end() - 1; c != copies_.begin(); --c)
                if (!c->texture) {
                    it = c;
                    break;
                }
        }
        if (it->texture)
            bytes_ -= static_cast<std::size_t>(it->width) * static_cast<std::size_t>(it->height) * 4;
        *it = Copy{color, width, height, 0, false, nullptr};
    }
    // Moves the slot to the front and keeps the order of the rest: A B C D with C asked becomes C
    // A B D.
    std::rotate(copies_.begin(), it, it + 1);
    Copy& copy = copies_.front();
    // The first ask only counts to 1 and returns null. A failed copy is not tried again while its
    // slot lasts.
    if (!copy.texture && !copy.failed && ++copy.asks >= 2) {
        copy.texture = Make(renderer, source, color, width, height);
        copy.failed = !copy.texture;
        if (copy.texture) bytes_ += static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
    }
    return copy.texture.get();
}

TexturePtr SdlVariants::Make(SDL_Renderer* renderer, SDL_Texture* source, SDL_Color color, int width,
                             int height) {
    Uint32 format = 0;
    SDL_BlendMode blend = SDL_BLENDMODE_BLEND;
    SDL_ScaleMode scale = SDL_ScaleModeLinear;
    if (width <= 0 || height <= 0 || SDL_QueryTexture(source, &format, nullptr, nullptr, nullptr) != 0 ||
        SDL_GetTextureBlendMode(source, &blend) != 0 || SDL_GetTextureScaleMode(source, &scale) != 0)
        return nullptr;
    TexturePtr copy(SDL_CreateTexture(renderer, format, SDL_TEXTUREACCESS_TARGET, width, height));
    if (!copy) return nullptr;
    // Drawing into the copy moves the renderer off its target; the clip goes with it and comes back.
    SDL_Texture* target = SDL_GetRenderTarget(renderer);
    SDL_Rect clip{};
    SDL_RenderGetClipRect(renderer, &clip);
    const bool clipped = SDL_RenderIsClipEnabled(renderer);
    bool ok = SDL_SetRenderTarget(renderer, copy.get()) == 0;
    if (ok) {
        // Without blending, the tinted texels and their alpha are written as they are, not mixed
        // with what the new texture holds.
        SDL_SetTextureBlendMode(source, SDL_BLENDMODE_NONE);
        SDL_SetTextureColorMod(source, color.r, color.g, color.b);
        SDL_SetTextureAlphaMod(source, color.a);
        ok = SDL_RenderCopy(renderer, source, nullptr, nullptr) == 0;
        SDL_SetTextureBlendMode(source, blend);
        // The call comes before ok in the condition, so the old target is put back even when the
        // copy failed.
        ok = SDL_SetRenderTarget(renderer, target) == 0 && ok;
    }
    SDL_RenderSetClipRect(renderer, clipped ? &clip : nullptr);
    if (!ok) return nullptr;
    SDL_SetTextureBlendMode(copy.get(), blend);
    SDL_SetTextureScaleMode(copy.get(), scale);
    return copy;
}

}  // namespace Engine
