#pragma once
// SdlTextPainter: draws Text elements with SDL_ttf. Lines are rendered once in white per (pixel size,
// line) and tinted when drawn, so a colour fade reuses the same texture; layouts are cached too.
#include <SDL.h>

#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "platform/backend/sdl/LruCache.h"
#include "platform/backend/sdl/SdlHandles.h"
#include "platform/backend/sdl/SdlVariants.h"
#include "platform/core/Math.h"
#include "platform/render/SoftVariants.h"

namespace Engine {

struct DrawItem;
class SdlQuadPainter;
class SdlSoftPainter;

class SdlTextPainter {
  public:
    // Throws std::runtime_error when SDL_ttf cannot start or no Chinese-capable font is installed.
    SdlTextPainter(SDL_Renderer* renderer, SdlQuadPainter& quads);
    ~SdlTextPainter();
    SdlTextPainter(const SdlTextPainter&) = delete;
    SdlTextPainter& operator=(const SdlTextPainter&) = delete;

    // `toOutput` maps reference pixels to output pixels; `scale` is its uniform scale factor.
    void Draw(const DrawItem& item, const Affine2D& toOutput, float scale);

    // The width of one line at `px` pixels (reference pixels when px is a reference size).
    float Measure(int px, std::string_view line);

    // Lines drawn by our own blender while `soft` is set (the render device's choice), else by SDL.
    void SetSoft(SdlSoftPainter* soft) { soft_ = soft; }

    // How many line textures were rendered so far.
    std::size_t RenderCount() const { return renderCount_; }
    // Texture memory held by the rendered lines and their tinted copies.
    std::size_t Bytes() const { return lines_.cost(); }
    static constexpr std::size_t kBudgetBytes = 16u << 20;

  private:
    struct LineTexture {
        TexturePtr texture;  // null for an empty line or a failed render
        int width = 0, height = 0;
        SdlVariants variants;
        SurfacePtr texels;  // the rendered line (white, straight alpha) for our own blending
        SoftVariants looks;
    };
    TTF_Font* Font(int px);
    const std::vector<std::string>& Layout(TTF_Font* font, int px, int wrapWidth, const std::string& text);
    LineTexture& Line(TTF_Font* font, int px, const std::string& line);

    SDL_Renderer* renderer_;
    SdlQuadPainter& quads_;
    SdlSoftPainter* soft_ = nullptr;
    std::string fontPath_;
    int fontIndex_ = 0;
    LruCache<int, FontPtr> fonts_{12, 12};
    LruCache<std::tuple<int, int, std::string>, std::vector<std::string>> layouts_{1024, 1024};
    LruCache<std::pair<int, std::string>, LineTexture> lines_{1024, kBudgetBytes};
    std::size_t renderCount_ = 0;
};

}  // namespace Engine
