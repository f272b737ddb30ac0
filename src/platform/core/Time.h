#pragma once
// Game time: scaled and unscaled clocks, the fixed physics step and the frame counter.
#include <cstdint>

namespace Engine {

struct TimeState {
    double time = 0;          // scaled seconds since start
    double unscaledTime = 0;  // real seconds since start (virtual in headless runs)
    float deltaTime = 0;
    float unscaledDeltaTime = 0;
    float timeScale = 1;
    float fixedDeltaTime = 0.02f;
    float maximumDeltaTime = 1.0f / 3.0f;  // a stall never makes a bigger frame step than this
    int maxFixedStepsPerFrame = 8;
    double fixedAccumulator = 0;
    double fixedTime = 0;
    bool inFixedStep = false;
    std::int64_t frameCount = 0;
    int targetFrameRate = 60;
    int vSyncCount = 0;
    // Paused: scaled time stands still (no delta, no fixed steps); unscaled time runs on.
    bool paused = false;
    bool quitRequested = false;  // Application::Quit: the host ends the run after this frame

    // Advances the clocks by one frame of `realDelta` seconds; returns how many fixed steps to run.
    int BeginFrame(double realDelta);
};

class Time {
  public:
    static float time();
    static float deltaTime();  // the fixed step's duration inside FixedUpdate
    static float unscaledTime();
    static float unscaledDeltaTime();
    static float fixedDeltaTime();
    static float timeScale();
    static void SetTimeScale(float scale);
    static std::int64_t frameCount();
    static TimeState& State();
};

class Application {
  public:
    static void SetTargetFrameRate(int fps);
    static int TargetFrameRate();
    static void SetVSyncCount(int count);
    static int VSyncCount();
    // Asks the host to end the run cleanly after the current frame.
    static void Quit();
    static bool QuitRequested();
};

}  // namespace Engine
