#pragma once
// Screen: what game code may ask of the screen as a whole.
#include <functional>
#include <string>

namespace Engine::Screen {

// Saves the whole frame being drawn this frame as a PNG; the renderer writes it after drawing, and
// logs where it went (or why it could not). A relative path lands in the "screenshots" folder of the
// game's preferences folder (PrefsFolder); an absolute one is used as it is. Returns the file it will
// write, or an empty string when no capture can happen (no renderer, no folder) after logging why.
std::string Capture(const std::string& path);

// Full screen. The window backend installs the switch (and says what the window really is); without a
// window the request is only remembered, so settings and tests see the same state.
void SetFullScreen(bool on);
bool FullScreen();
struct FullScreenHook {
    std::function<void(bool)> set;
    std::function<bool()> get;
};
void InstallFullScreenHook(FullScreenHook hook);  // an empty hook removes it

// Where relative captures go: the "screenshots" subfolder of PrefsFolder, created if missing.
std::string CaptureFolder();

}  // namespace Engine::Screen
