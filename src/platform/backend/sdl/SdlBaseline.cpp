/*
 * Times a loop of clears and presents on a software renderer that draws into a surface in memory,
 * and averages the elapsed time over the frames.
 */
#include "platform/backend/sdl/SdlBaseline.h"

#include <SDL.h>

#include <algorithm>
#include <stdexcept>
#include <string>

#include "platform/backend/sdl/SdlHandles.h"

namespace Engine {

double MeasureBareSdlLoop(int frames) {
    // Zero or a negative count becomes one frame, which also keeps the final division valid.
    frames = std::max(1, frames);
    SurfacePtr surface(SDL_CreateRGBSurfaceWithFormat(0, 1920, 1080, 32, SDL_PIXELFORMAT_ARGB8888));
    if (!surface)
        throw std::runtime_error(std::string("bare loop: cannot create the surface: ") + SDL_GetError());
    // Declared after the surface it draws into, so it is destroyed first.
    RendererPtr renderer(SDL_CreateSoftwareRenderer(surface.get()));
    if (!renderer)
        throw std::runtime_error(std::string("bare loop: cannot create the renderer: ") + SDL_GetError());
    const Uint64 start = SDL_GetPerformanceCounter();
    for (int i = 0; i < frames; ++i) {
        SDL_SetRenderDrawColor(renderer.get(), static_cast<Uint8>(i), 0, 0, 255);
        SDL_RenderClear(renderer.get());
        SDL_RenderPresent(renderer.get());
    }
    const Uint64 ticks = SDL_GetPerformanceCounter() - start;
    // 50,000,000 ticks at 1,000,000,000 per second are 50 ms; over 100 frames that gives 0.5.
    return static_cast<double>(ticks) * 1000.0 / static_cast<double>(SDL_GetPerformanceFrequency()) / frames;
}

}  // namespace Engine
