#ifdef __EMSCRIPTEN__
#include "platform/backend/web/BrowserLoop.h"

#include <emscripten.h>

#include <cmath>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/backend/sdl/SdlRenderDevice.h"
#include "platform/backend/sdl/SdlWindow.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/core/Transform.h"
#include "platform/core/World.h"
#include "platform/input/Input.h"
#include "platform/render/Button.h"
#include "platform/render/Letterbox.h"
#include "platform/render/Text.h"
#include "platform/render/UiEventSystem.h"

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

// The page's test asks what the screen shows by setting Module.arAsk to a list of object names; the
// next frame answers in Module.arSeen: every visible text with its box in canvas CSS pixels (where to
// click a button's label and which button a click there reaches, what a list holds) and the world position of
// each named active object.
void AnswerPage(World& world) {
    std::string names(
        static_cast<std::size_t>(EM_ASM_INT({ return lengthBytesUTF8(Module.arAsk.join('\n')) + 1; })), '\0');
    EM_ASM({ stringToUTF8(Module.arAsk.join('\n'), $0, $1); }, names.data(), names.size());
    names.pop_back();
    const Letterbox box = Letterbox::Fit(EM_ASM_INT({ return Module.canvas.clientWidth; }),
                                         EM_ASM_INT({ return Module.canvas.clientHeight; }));
    auto texts = nlohmann::json::array();
    for (const auto& scene : world.Scenes())
        for (GameObject* root : scene->Roots())
            for (Text* t : root->GetComponentsInChildren<Text>())
                if (t->Enabled() && !t->text().empty()) {
                    const Rect r = t->transform().LocalRect();
                    const Affine2D m = t->transform().LocalToWorld();
                    const Vector2 centre = m.Apply(r.Center());
                    const Button* under = UiEventSystem::ButtonAt(centre);
                    const Vector2 a = box.ReferenceToWindow(m.Apply({r.x, r.y}));
                    const Vector2 b = box.ReferenceToWindow(m.Apply({r.x + r.width, r.y + r.height}));
                    texts.push_back({{"text", t->text()},
                                     {"x", (a.x + b.x) / 2},
                                     {"y", (a.y + b.y) / 2},
                                     {"w", std::abs(b.x - a.x)},
                                     {"h", std::abs(b.y - a.y)},
                                     {"button", under ? under->gameObject().name() : std::string()}});
                }
    auto objects = nlohmann::json::object();
    for (std::size_t at = 0; at < names.size();) {
        std::size_t end = names.find('\n', at);
        if (end == std::string::npos) end = names.size();
        const std::string name = names.substr(at, end - at);
        at = end + 1;
        if (const GameObject* go = GameObject::Find(name)) {
            const Vector3 p = go->transform().position();
            objects[name] = {p.x, p.y};
        }
    }
    const std::string answer = nlohmann::json{{"texts", texts}, {"objects", objects}}.dump(
        -1, ' ', false, nlohmann::json::error_handler_t::replace);
    EM_ASM(
        {
            Module.arSeen = JSON.parse(UTF8ToString($0));
            Module.arAsk = null;
        },
        answer.c_str());
}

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
    if (EM_ASM_INT({ return Module.arAsk ? 1 : 0; })) AnswerPage(*s.world);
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
