#ifdef __EMSCRIPTEN__
#include "platform/backend/web/BrowserLoop.h"

#include <emscripten.h>

#include "platform/backend/sdl/SdlRenderDevice.h"
#include "platform/backend/sdl/SdlWindow.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/input/Input.h"

namespace Engine {

namespace {

struct LoopState {
    SdlWindow* window = nullptr;
    World* world = nullptr;
    std::function<bool()> keepRunning;
    std::function<void(double)> step;
    std::function<void()> onEnd;
    double last = 0;  // ms, emscripten_get_now
    bool restartClock = true;
    bool firstFrame = true;
    bool textFocused = false;
};

// A frame that comes this late is a hidden tab or a debugger stop, not game time.
constexpr double kLongestStepMs = 250.0;

void OneFrame(void* arg) {
    auto& s = *static_cast<LoopState*>(arg);
    Input& input = s.world->Get<Input>();
    s.window->PumpEvents(input);
    if (input.TextFocused() != s.textFocused) {
        // The page learns when a text field (the nickname) wants the keyboard.
        s.textFocused = input.TextFocused();
        EM_ASM({ Module.arTextFocused = !!$0; }, s.textFocused);
    }
    if (s.window->closed() || (s.keepRunning && !s.keepRunning())) {
        emscripten_cancel_main_loop();
        if (s.onEnd) s.onEnd();
        return;
    }
    const double now = emscripten_get_now();
    if (s.window->paused()) {
        s.restartClock = true;
        return;
    }
    double dt = now - s.last;
    if (s.restartClock || dt > kLongestStepMs) dt = 1000.0 / 60.0;
    s.restartClock = false;
    s.last = now;
    s.step(dt / 1000.0);
    // The presses the frame read, by source: the page's test checks that a touch counts once.
    int touches = 0, mice = 0;
    for (const PointerEvent& e : input.PointerEvents())
        if (e.down) ++(e.pointer < 0 ? mice : touches);
    if (touches || mice)
        EM_ASM(
            {
                Module.arTouchPresses = (Module.arTouchPresses || 0) + $0;
                Module.arMousePresses = (Module.arMousePresses || 0) + $1;
            },
            touches, mice);
    // The work of the frame (not the wait for the display), kept for the page's measurements.
    const double work = emscripten_get_now() - now;
    EM_ASM(
        {
            var a = Module.arStepMs || (Module.arStepMs = []);
            if (a.length >= 3600) a.shift();
            a.push($0);
        },
        work);
    if (s.firstFrame) {
        s.firstFrame = false;
        // The page measures load-to-first-frame from this mark.
        EM_ASM({
            if (Module.onFirstFrame) Module.onFirstFrame();
        });
    }
}

}  // namespace

void RunBrowserLoop(SdlWindow& window, World& world, std::function<bool()> keepRunning,
                    std::function<void(double)> step, std::function<void()> onEnd) {
    auto* s = new LoopState;  // lives as long as the page
    s->window = &window;
    s->world = &world;
    s->keepRunning = std::move(keepRunning);
    s->step = step ? std::move(step) : [&world](double dt) { world.Frame(dt); };
    s->onEnd = std::move(onEnd);
    if (!world.renderer) world.renderer = &window.device();
    s->last = emscripten_get_now();
    Log::Info("browser: frames from requestAnimationFrame");
    // 0 fps: the browser's animation frames; false: main() returns and the page keeps the state.
    emscripten_set_main_loop_arg(&OneFrame, s, 0, false);
}

}  // namespace Engine
#endif
