#pragma once
// SdlVariants: tinted and resized copies of one texture, for SDL's software renderer. Its colour- and
// alpha-modulating blitters cost several times a plain blend, and a scaled blit resamples into a
// scratch surface every time. A tint and size asked for a second time are applied once into a copy
// that is then blitted as it is; ones that keep changing (fades, tweened scales) stay per draw.
// Owned next to the texture, so copies go when it does; at most four per texture, their bytes charged
// to the owning cache's budget.
#include <SDL.h>

#include <array>
#include <cstddef>

#include "platform/backend/sdl/SdlHandles.h"

namespace Engine {

class SdlVariants {
  public:
    // `source` tinted by `color` at width x height when a copy exists or is made now; null: draw
    // `source` modulated and scaled.
    SDL_Texture* Get(SDL_Renderer* renderer, SDL_Texture* source, SDL_Color color, int width, int height);
    // Texels held by the copies made so far.
    std::size_t Bytes() const { return bytes_; }

  private:
    struct Copy {
        SDL_Color color{};
        int width = 0, height = 0;
        int asks = 0;
        bool failed = false;
        TexturePtr texture;
    };
    static TexturePtr Make(SDL_Renderer* renderer, SDL_Texture* source, SDL_Color color, int width,
                           int height);

    std::array<Copy, 4> copies_;  // most recently asked first
    std::size_t used_ = 0;
    std::size_t bytes_ = 0;
};

}  // namespace Engine
