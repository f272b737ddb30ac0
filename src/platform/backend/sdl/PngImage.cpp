/*
 * Decodes an image file with SDL_image, has SDL convert it to four bytes per pixel and copies the
 * result into a vector of its own, row after row from the top. The SDL surfaces are freed when
 * Load returns, so the finished image depends on nothing from SDL.
 */
#include "platform/backend/sdl/PngImage.h"

#include <SDL.h>
#include <SDL_image.h>

#include <stdexcept>

#include "platform/backend/sdl/SdlHandles.h"

namespace Engine {

PngImage PngImage::Load(const std::string& path) {
    SurfacePtr loaded(IMG_Load(path.c_str()));
    if (!loaded) throw std::runtime_error(path + ": cannot read the image: " + IMG_GetError());
    // ABGR8888 is R, G, B, A in memory order on little-endian machines; RGBA32 is that everywhere.
    SurfacePtr rgba(SDL_ConvertSurfaceFormat(loaded.get(), SDL_PIXELFORMAT_RGBA32, 0));
    if (!rgba) throw std::runtime_error(path + ": cannot convert the image: " + SDL_GetError());
    PngImage img;
    img.width_ = rgba->w;
    img.height_ = rgba->h;
    img.pixels_.resize(static_cast<std::size_t>(img.width_) * static_cast<std::size_t>(img.height_));
    for (int y = 0; y < img.height_; ++y) {
        // Rows are found by pitch, which is in bytes and can exceed width * 4 when SDL pads them;
        // the vector has no such gaps.
        const auto* row =
            static_cast<const std::uint8_t*>(rgba->pixels) + static_cast<std::ptrdiff_t>(y) * rgba->pitch;
        for (int x = 0; x < img.width_; ++x) {
            const std::uint8_t* p = row + x * 4;
            img.pixels_[static_cast<std::size_t>(y * img.width_ + x)] = {p[0], p[1], p[2], p[3]};
        }
    }
    return img;
}

Rgba8 PngImage::At(int x, int y) const {
    // Both coordinates are checked before indexing: in a 4-wide image, (5, 0) would give index 5,
    // which is pixel (1, 1).
    if (x < 0 || y < 0 || x >= width_ || y >= height_)
        throw std::out_of_range("pixel (" + std::to_string(x) + ", " + std::to_string(y) +
                                ") is outside the " + std::to_string(width_) + "x" + std::to_string(height_) +
                                " image");
    return pixels_[static_cast<std::size_t>(y * width_ + x)];
}

}  // namespace Engine
