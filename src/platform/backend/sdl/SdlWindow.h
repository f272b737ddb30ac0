#pragma once
// SdlWindow: the game's desktop window ("Arrow Runner", 1280x720, resizable) with its renderer, the
// event pump that feeds Input, and the paced frame loop. The 1920x1080 reference screen is letterboxed
// into the window; pointer positions arrive in reference pixels (origin bottom left, y up).
#include <functional>
#include <memory>
#include <string>

namespace Engine {

class Input;
class SdlRenderDevice;
class World;

class SdlWindow {
  public:
    // Whether a window can open here (false with no display or the dummy video driver), and why not.
    static bool DisplayAvailable(std::string& why);

    // Throws std::runtime_error when the window or its renderer cannot be created.
    SdlWindow();
    ~SdlWindow();
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;

    SdlRenderDevice& device();

    // Feeds the waiting events into `input`: keys, the primary mouse button and motion, fingers.
    // Focus loss, minimising or going to the background releases everything held and tells the game
    // (Input::FocusLost), which pauses; F11 and Alt+Enter toggle full screen; pads come and go.
    void PumpEvents(Input& input);
    bool closed() const;
    bool paused() const;
    // F11 and Alt+Enter; also Screen::SetFullScreen while the window is open.
    void ToggleFullscreen();
    bool FullScreen() const;
    void WindowSize(int& w, int& h) const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Runs frames until the window closes or keepRunning() returns false, paced to
// Application::TargetFrameRate() with absolute deadlines (vsync off). `step(realDelta)` runs one frame
// (default: world.Frame); a pause skips frames and restarts the clock, so no giant step follows.
// The window's device draws the world unless world.renderer is already set. Returns the exit code.
int RunWindowLoop(SdlWindow& window, World& world, std::function<bool()> keepRunning = {},
                  std::function<void(double)> step = {});
// Opens the window itself, then runs as above.
int RunWindowLoop(World& world, std::function<bool()> keepRunning = {},
                  std::function<void(double)> step = {});

}  // namespace Engine
