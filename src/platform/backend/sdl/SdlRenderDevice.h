#pragma once
// SdlRenderDevice: draws a World through an SDL_Renderer, into a window or into a 1920x1080 image in
// memory (headless runs: no video driver needed). The reference screen is letterboxed into the output
// by our own mapping (Letterbox), which input uses too, so drawing and pointers always agree.
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Math.h"
#include "platform/core/RenderDevice.h"

struct SDL_Window;
struct SDL_Renderer;

namespace Engine {

class SdlRenderDevice final : public RenderDevice {
  public:
    // A software surface of that size (--screen; 1920x1080 by default). Throws std::runtime_error when
    // SDL or the font cannot start.
    static std::unique_ptr<SdlRenderDevice> CreateOffscreen(int width = 1920, int height = 1080);
    // A renderer for the window: accelerated when available, else software; vsync off.
    static std::unique_ptr<SdlRenderDevice> CreateForWindow(SDL_Window* window);
    ~SdlRenderDevice() override;

    void DrawFrame(World& world) override;
    void RequestCapture(const std::string& path) override;
    std::vector<CaptureOutcome> TakeCaptureOutcomes() override;

    // Output size in pixels (the window's drawable size, or 1920x1080 offscreen).
    Vector2 OutputSize() const;
    bool IsOffscreen() const;
    const char* RendererName() const;
    SDL_Renderer* Renderer() const;
    // Work done so far: SVG rasterisations and rendered text lines (for tests and benchmarks).
    std::size_t SvgRasterCount() const;
    std::size_t TextRenderCount() const;
    // Texture memory the sprite and text caches hold (for benchmarks), and the most they keep.
    std::size_t CacheBytes() const;
    static const std::size_t kCacheBudgetBytes;
    // Of it: the sprites' rasters with their textures and tinted copies, and their turned and scaled
    // copies.
    static const std::size_t kSpriteBudgetBytes, kCopyBudgetBytes;
    // Axis-aligned quads are blitted on a software renderer (on by default there). Off draws every quad
    // as triangles, the reference tests compare the blits with.
    void SetBlits(bool on);
    bool Blits() const;
    // Offscreen, sprites and text are blended by our own loops (on by default) instead of SDL's blitters;
    // off compares with SDL's.
    void SetOwnBlending(bool on);
    bool OwnBlending() const;

  private:
    struct Impl;
    explicit SdlRenderDevice(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace Engine
