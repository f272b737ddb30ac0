#pragma once
// The floor for render benchmarks: an offscreen 1920x1080 software renderer that only clears and
// presents, so a frame's cost can be read against what SDL alone costs.
namespace Engine {

// Runs `frames` bare frames; returns milliseconds per frame. Throws std::runtime_error if SDL cannot
// create the renderer.
double MeasureBareSdlLoop(int frames);

}  // namespace Engine
