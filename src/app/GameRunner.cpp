/*
 * Plays one game from its options and input script to a process exit code, without a window or in
 * one. Both runners build a GameHost, hand it the expected hashes, the script and any renderer
 * before Boot, then step it until Finished. They share one closing step that writes the output
 * files, and an exception on the way becomes one line on stderr and exit code 1. A replay is set
 * up beforehand by rewriting the same options and script, so the runners treat it like any other
 * run.
 */
#include "app/GameRunner.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>

#include "app/GameHost.h"
#include "app/PlayRecord.h"
#include "platform/backend/sdl/SdlRenderDevice.h"
#include "platform/backend/sdl/SdlWindow.h"
#include "platform/storage/Preferences.h"

namespace Game {

namespace {
constexpr std::int64_t kDefaultHeadlessFrames = 600;
// How long a window run that ends by its plays waits for the post under way.
constexpr double kExchangeGraceSeconds = 5;

int Fatal(const std::exception& e) {
    std::fprintf(stderr, "arrow-runner: %s\n", e.what());
    return 1;
}

// The record and the report are written before the screenshot check, so they are on disk whatever
// that check finds.
void Finish(GameHost& host) {
    host.FinishReportStream();
    if (!host.options().recordFile.empty()) host.Record().Write(host.options().recordFile);
    if (!host.options().reportFile.empty()) host.WriteReport(host.options().reportFile);
    host.CheckScreenshotsTaken();
}
}  // namespace

std::string PrepareReplay(GameOptions& options, std::vector<ScriptEvent>& script) {
    const PlayRecord record = PlayRecord::Load(options.replayFile);
    options.seed = record.seed;
    options.seedGiven = true;
    options.stage = record.stage;
    options.phase = record.phase;
    options.platform = record.platform;
    options.resetTutorial = false;  // the recorded preferences already say it
    // With the play limit cleared, the recorded frame count is what bounds the replay.
    options.frames = record.frames;
    options.plays.reset();
    options.expectedHashes = record.hashes;
    script = record.events;
    // mkdtemp overwrites the six X characters in place, so from here on `dir` holds the real
    // folder name.
    std::string dir = (std::filesystem::temp_directory_path() / "arrow-runner-replay-XXXXXX").string();
    if (!::mkdtemp(dir.data()))
        throw std::runtime_error("replay: cannot make a preferences folder in " + dir);
    {
        // The inner block destroys `prefs` before the folder is handed on for the game to open.
        Engine::Preferences prefs(dir);
        for (const auto& [key, value] : record.prefs)
            if (!prefs.SetString(key, value))
                throw std::runtime_error("replay: cannot write the recorded preferences to " + dir);
    }
    options.prefsDir = dir;
    return dir;
}

int RunHeadless(GameOptions options, std::vector<ScriptEvent> script) {
    // --plays ends the run by itself; a run without it ends after the default frames.
    if (!options.frames && !options.plays) options.frames = kDefaultHeadlessFrames;
    try {
        GameHost host(options);
        host.ExpectHashes(options.expectedHashes);
        host.SetScript(std::move(script));
        std::unique_ptr<Engine::SdlRenderDevice> offscreen;
        // The device is declared after the host and so is destroyed before it; the host is
        // detached from it once Finish is done.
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
    // A replay has already set seedGiven, so its recorded seed is kept here.
    if (!options.seedGiven)
        options.seed =
            static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    try {
        GameHost host(options);
        host.ExpectHashes(options.expectedHashes);
        host.SetScript(std::move(script));
        Engine::SdlWindow window;
        host.SetRenderer(&window.device());
        host.Boot();
        // Here each step gets the real time passed, while the headless loop calls Step without
        // one.
        Engine::RunWindowLoop(
            window, host.world(), [&] { return !host.Finished(); },
            [&](double realDelta) { host.Step(realDelta); });
        host.FinishExchanges(kExchangeGraceSeconds);
        Finish(host);
        host.SetRenderer(nullptr);
    } catch (const std::exception& e) {
        return Fatal(e);
    }
    return 0;
}

}  // namespace Game
