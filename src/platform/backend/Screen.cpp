/*
 * Passes game code's full-screen and capture requests on to the backend. Full screen goes through
 * the installed hook or, without one, a process-wide flag; a capture is resolved to a file name
 * and queued on the current World's renderer.
 */
#include "platform/backend/Screen.h"

#include <exception>

#include "platform/core/Log.h"
#include "platform/core/RenderDevice.h"
#include "platform/core/StaticReset.h"
#include "platform/core/World.h"
#include "platform/storage/PrefsFolder.h"

namespace Engine::Screen {

namespace {
FullScreenHook g_hook;
bool g_fullScreen = false;  // without a window
const StaticReset resetFullScreen{ResetScope::Process, [] { g_fullScreen = false; }};
}  // namespace

void SetFullScreen(bool on) {
    if (g_hook.set)
        g_hook.set(on);
    else
        g_fullScreen = on;
}

// Each half of the hook is tested on its own, so a hook with only `set` still reads the remembered
// flag.
bool FullScreen() {
    return g_hook.get ? g_hook.get() : g_fullScreen;
}

void InstallFullScreenHook(FullScreenHook hook) {
    g_hook = std::move(hook);
}

std::string CaptureFolder() {
    return PrefsFolder::Subfolder("screenshots");
}

std::string Capture(const std::string& path) {
    if (path.empty()) {
        Log::Error("Screen.Capture: no file name given; nothing is saved");
        return {};
    }
    RenderDevice* renderer = World::HasCurrent() ? World::Current().renderer : nullptr;
    if (!renderer) {
        Log::Error("Screen.Capture: nothing is drawn in this run (no renderer), so '" + path +
                   "' is not saved");
        return {};
    }
    std::string file = path;
    if (path.front() != '/') {
        try {
            // Joined without a separator, so the folder name has to end in a slash. Finding the
            // folder may throw; the caller gets an empty string instead.
            file = CaptureFolder() + path;
        } catch (const std::exception& e) {
            Log::Error("Screen.Capture: '" + path + "' is not saved: " + e.what());
            return {};
        }
    }
    renderer->RequestCapture(file);
    return file;
}

}  // namespace Engine::Screen
