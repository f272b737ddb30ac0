/*
 * Turns the host's real frame times into scaled and unscaled clocks and a count of fixed steps,
 * and gives static access to them. World::Frame calls BeginFrame first and runs the returned
 * number of steps before the updates. The state belongs to the current World, so the static
 * getters and setters act on whichever World is current.
 */
#include "platform/core/Time.h"

#include <algorithm>
#include <cmath>

#include "platform/core/World.h"

namespace Engine {

int TimeState::BeginFrame(double realDelta) {
    unscaledDeltaTime = static_cast<float>(std::clamp(realDelta, 0.0, static_cast<double>(maximumDeltaTime)));
    deltaTime = paused ? 0.0f : unscaledDeltaTime * timeScale;
    unscaledTime += unscaledDeltaTime;
    time += deltaTime;
    fixedAccumulator += deltaTime;
    // The small tolerance keeps 1/60 s frames from drifting a step late against 0.02 s steps.
    int steps = 0;
    // At 1/60 s per frame the first frame runs no step; the second reaches about 0.0333, runs one
    // and carries 0.0133 over.
    while (fixedAccumulator + 1e-9 >= fixedDeltaTime) {
        fixedAccumulator -= fixedDeltaTime;
        ++steps;
    }
    if (fixedAccumulator < 0) fixedAccumulator = 0;
    // The accumulator is already drained, so time beyond the cap is dropped, not caught up later:
    // a 1/3 s frame from empty holds 16 steps of 0.02 s but runs 8.
    if (steps > maxFixedStepsPerFrame) steps = maxFixedStepsPerFrame;
    return steps;
}

float Time::time() {
    return static_cast<float>(State().time);
}
float Time::deltaTime() {
    const auto& s = State();
    return s.inFixedStep ? s.fixedDeltaTime : s.deltaTime;
}
float Time::unscaledTime() {
    return static_cast<float>(State().unscaledTime);
}
float Time::unscaledDeltaTime() {
    return State().unscaledDeltaTime;
}
float Time::fixedDeltaTime() {
    return State().fixedDeltaTime;
}
float Time::timeScale() {
    return State().timeScale;
}
void Time::SetTimeScale(float scale) {
    // A negative scale is taken as 0, so scaled time stops rather than running backwards.
    State().timeScale = std::max(0.0f, scale);
}
std::int64_t Time::frameCount() {
    return State().frameCount;
}
TimeState& Time::State() {
    return World::Current().time();
}

void Application::SetTargetFrameRate(int fps) {
    Time::State().targetFrameRate = fps;
}
int Application::TargetFrameRate() {
    return Time::State().targetFrameRate;
}
void Application::SetVSyncCount(int count) {
    Time::State().vSyncCount = count;
}
int Application::VSyncCount() {
    return Time::State().vSyncCount;
}
void Application::Quit() {
    Time::State().quitRequested = true;
}
bool Application::QuitRequested() {
    return World::HasCurrent() && Time::State().quitRequested;
}

}  // namespace Engine
