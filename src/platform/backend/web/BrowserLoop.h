#pragma once
// BrowserLoop: the frame loop of the browser build. The page calls us once per animation frame
// (emscripten_set_main_loop): nothing here ever waits, the browser does the pacing. Only the browser
// build compiles the definitions.
#include <functional>

namespace Engine {

class SdlWindow;
class World;

// Hands the frames of `world` to the browser and returns at once (main() then returns while the page
// keeps running). `window`, `world` and whatever the callbacks hold must live for the page's life.
// A hidden tab gets no frames; the clock restarts when it comes back, so no giant step follows.
// When keepRunning() turns false the loop stops and `onEnd` runs once.
void RunBrowserLoop(SdlWindow& window, World& world, std::function<bool()> keepRunning,
                    std::function<void(double)> step, std::function<void()> onEnd);

}  // namespace Engine
