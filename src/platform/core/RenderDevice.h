#pragma once
// RenderDevice: draws the world's cameras and canvases. The SDL implementation serves both the window
// and offscreen (headless) rendering.
#include <string>
#include <vector>

namespace Engine {

class World;

class RenderDevice {
  public:
    virtual ~RenderDevice() = default;
    // Draws world sprites by sorting order, then the UI canvases; captures requested screenshots.
    virtual void DrawFrame(World& world) = 0;
    // Saves the next drawn frame as PNG at `path`; the result is reported in the log, and kept for
    // TakeCaptureOutcomes.
    virtual void RequestCapture(const std::string& path) = 0;
    struct CaptureOutcome {
        std::string path;
        std::string error;  // empty: saved
    };
    // The outcomes of the captures done since the last call, in order.
    virtual std::vector<CaptureOutcome> TakeCaptureOutcomes() = 0;
};

}  // namespace Engine
