#include "platform/backend/Screen.h"

#include <exception>

#include "platform/core/Log.h"
#include "platform/core/RenderDevice.h"
#include "platform/core/World.h"
#include "platform/storage/PrefsFolder.h"

namespace Engine::Screen {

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
