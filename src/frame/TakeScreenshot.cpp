#include "frame/TakeScreenshot.h"

#include <cstdio>

#include "platform/backend/Screen.h"
#include "platform/core/Log.h"
#include "platform/input/Input.h"

namespace Game {

std::tm TakeScreenshot::SystemLocalTime() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

std::string TakeScreenshot::FileName(const std::tm& local) {
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d-%02d-%02d-%02d", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return std::string("Screenshot") + stamp + ".png";
}

void TakeScreenshot::Awake() {
    if (!settingOn) SetEnabled(false);
}

void TakeScreenshot::Update() {
    if (!Engine::Input::GetKeyDown(Engine::KeyCode::Space)) return;
    const std::tm local = localClock ? localClock() : SystemLocalTime();
    // A relative name: the engine puts it in the screenshots folder and writes it after this frame is
    // drawn. When no capture can happen the engine has said why; claiming a save would be false.
    if (Engine::Screen::Capture(FileName(local)).empty()) return;
    Engine::Log::Info("Screenshot Save!");
}

}  // namespace Game
