/*
 * AudioWorld owns the world and keeps a reference to the device added to it. Tests create sources
 * in that world, step it with RunFrames, then read the device's plays and the error lines in the
 * world's log. ToneClip makes clips in memory and ClipAsset wraps them as assets, so these need no
 * sound file; TempFolder serves the tests that do load from disk.
 */
#pragma once
// A bare World with one empty scene and an audio device, for tests that build their objects in code,
// and a temporary folder that cleans up after itself.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "harness/ServicedWorld.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioDevice.h"
#include "platform/core/World.h"
#include "platform/data/Asset.h"

namespace AudioTest {

class AudioWorld {
  public:
    explicit AudioWorld(Engine::AudioDevice::Mode mode = Engine::AudioDevice::Mode::Headless)
        : device(world.Add<Engine::AudioDevice>(mode)) {
        world.logEcho = false;
        world.SetBuildList({"(built in code)"});
        world.SetSceneLoader([](Engine::Scene&, const std::string&) {});
        // The build list and the loader have to be set before this call. The loader adds nothing,
        // so scene 0 comes up empty.
        world.LoadSceneNow(0);
    }

    // Time moves in steps of 1/60 s, so a clip of 0.25 s spans 15 frames.
    void RunFrames(int n) {
        for (int i = 0; i < n; ++i)
            world.Frame(1.0 / 60.0);
    }
    std::vector<std::string> Errors() {
        std::vector<std::string> out;
        for (const auto& l : world.logLines())
            if (l.level == Engine::LogLevel::Error) out.push_back(l.text);
        return out;
    }

    // Must stay declared before device: members initialise in this order, and device is bound to
    // what world.Add returns.
    Harness::ServicedWorld world;
    Engine::AudioDevice& device;
};

// A clip of `seconds` of a quiet tone, named `name`.
inline std::shared_ptr<const Engine::AudioClip> ToneClip(const std::string& name, double seconds = 0.1) {
    const int rate = 44100;
    std::vector<float> samples(static_cast<std::size_t>(seconds * rate));
    // A step of 0.06 radians per sample at 44100 Hz is a sine of about 421 Hz.
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = 0.25f * static_cast<float>(std::sin(i * 0.06));
    return std::make_shared<const Engine::AudioClip>(name, rate, std::move(samples));
}

inline Engine::Asset<Engine::AudioClip> ClipAsset(const std::string& name, double seconds = 0.1) {
    return Engine::Asset<Engine::AudioClip>(ToneClip(name, seconds), "audio/" + name + ".json");
}

struct TempFolder {
    std::filesystem::path path;
    // Needs a running test, since the folder is named after it. Slashes in parameterised test
    // names would otherwise become nested folders, and a folder left by an aborted run is emptied
    // first. Two instances in one test would share the path, and the first one destroyed would
    // delete it for both.
    TempFolder() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string leaf = std::string("arrow-audio-") + info->test_suite_name() + "-" + info->name();
        for (char& c : leaf)
            if (c == '/') c = '_';
        path = std::filesystem::temp_directory_path() / leaf;
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~TempFolder() { std::filesystem::remove_all(path); }
    // The temporary stream closes at the end of its statement, so the file is complete before its
    // path is returned. A subfolder in the name must already exist.
    std::string Write(const std::string& name, const std::string& bytes) const {
        std::ofstream(path / name, std::ios::binary) << bytes;
        return (path / name).string();
    }
};

}  // namespace AudioTest
