#include "app/GameRunner.h"

#include <chrono>
#include <cstdio>
#include <memory>

#include "app/GameHost.h"
#include "platform/backend/sdl/SdlRenderDevice.h"
#include "platform/backend/sdl/SdlWindow.h"

namespace Game {

namespace {
constexpr std::int64_t kDefaultHeadlessFrames = 600;

int Fatal(const std::exception& e) {
    std::fprintf(stderr, "arrow-runner: %s\n", e.what());
    return 1;
}

void Finish(GameHost& host) {
    host.FinishReportStream();
    if (!host.options().reportFile.empty()) host.WriteReport(host.options().reportFile);
    host.CheckScreenshotsTaken();
}
}  // namespace

int RunHeadless(GameOptions options, std::vector<ScriptEvent> script) {
    if (!options.frames) options.frames = kDefaultHeadlessFrames;
    try {
        GameHost host(options);
        host.SetScript(std::move(script));
        std::unique_ptr<Engine::SdlRenderDevice> offscreen;
        if (!options.screenshots.empty() || options.screenshotsEnabled) {
            offscreen = Engine::SdlRenderDevice::CreateOffscreen(options.screenWidth, options.screenHeight);
            host.SetRenderer(offscreen.get());
        }
        host.Boot();
        while (!host.Finished())
            host.Step();
        Finish(host);
        host.SetRenderer(nullptr);
    } catch (const std::exception& e) {
        return Fatal(e);
    }
    return 0;
}

int RunWindowed(GameOptions options, std::vector<ScriptEvent> script) {
    std::string why;
    if (!Engine::SdlWindow::DisplayAvailable(why)) {
        std::fprintf(
            stderr, "arrow-runner: no display available (%s); run with --headless to play without a window\n",
            why.c_str());
        return 1;
    }
    if (!options.seedGiven)
        options.seed =
            static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    try {
        GameHost host(options);
        host.SetScript(std::move(script));
        Engine::SdlWindow window;
        host.SetRenderer(&window.device());
        host.Boot();
        Engine::RunWindowLoop(
            window, host.world(), [&] { return !host.Finished(); },
            [&](double realDelta) { host.Step(realDelta); });
        Finish(host);
        host.SetRenderer(nullptr);
    } catch (const std::exception& e) {
        return Fatal(e);
    }
    return 0;
}

}  // namespace Game
