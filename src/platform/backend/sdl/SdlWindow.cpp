#include "platform/backend/sdl/SdlWindow.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <stdexcept>

#include "platform/backend/Screen.h"
#include "platform/backend/sdl/SdlGamepads.h"
#include "platform/backend/sdl/SdlHandles.h"
#include "platform/backend/sdl/SdlRenderDevice.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/core/World.h"
#include "platform/input/Input.h"
#include "platform/render/Letterbox.h"

namespace Engine {

namespace {

// The drivers SDL starts when it has no display to show a window on.
bool DisplaylessDriver(std::string& why) {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || (std::strcmp(driver, "dummy") != 0 && std::strcmp(driver, "offscreen") != 0)) return false;
    why = std::string("the '") + driver + "' video driver has no display";
    return true;
}

KeyCode FromScancode(SDL_Scancode s) {
    if (s >= SDL_SCANCODE_A && s <= SDL_SCANCODE_Z)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (s - SDL_SCANCODE_A));
    if (s >= SDL_SCANCODE_1 && s <= SDL_SCANCODE_9)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha1) + (s - SDL_SCANCODE_1));
    if (s >= SDL_SCANCODE_F1 && s <= SDL_SCANCODE_F12)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::F1) + (s - SDL_SCANCODE_F1));
    switch (s) {
        case SDL_SCANCODE_0:
            return KeyCode::Alpha0;
        case SDL_SCANCODE_SPACE:
            return KeyCode::Space;
        case SDL_SCANCODE_RETURN:
        case SDL_SCANCODE_KP_ENTER:
            return KeyCode::Return;
        case SDL_SCANCODE_ESCAPE:
            return KeyCode::Escape;
        case SDL_SCANCODE_BACKSPACE:
            return KeyCode::Backspace;
        case SDL_SCANCODE_TAB:
            return KeyCode::Tab;
        case SDL_SCANCODE_LEFT:
            return KeyCode::LeftArrow;
        case SDL_SCANCODE_RIGHT:
            return KeyCode::RightArrow;
        case SDL_SCANCODE_UP:
            return KeyCode::UpArrow;
        case SDL_SCANCODE_DOWN:
            return KeyCode::DownArrow;
        default:
            return KeyCode::None;
    }
}

double Seconds(Uint64 ticks) {
    return static_cast<double>(ticks) / static_cast<double>(SDL_GetPerformanceFrequency());
}

// Sleeps to about 2 ms before the deadline (SDL_Delay oversleeps by up to a millisecond or so), then
// spins on the performance counter for the rest.
void WaitUntil(Uint64 deadline) {
    const Uint64 now = SDL_GetPerformanceCounter();
    if (now >= deadline) return;
    const double ms = Seconds(deadline - now) * 1000.0;
    if (ms > 2.0) SDL_Delay(static_cast<Uint32>(ms - 2.0));
    while (SDL_GetPerformanceCounter() < deadline) {
    }
}

}  // namespace

struct SdlWindow::Impl {
    WindowPtr window;
    std::unique_ptr<SdlRenderDevice> device;
    std::unique_ptr<SdlGamepads> pads;
    // The window as it was before full screen, to put back on the way out.
    SDL_Rect windowed{SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 1280, 720};
    bool fullScreen = false;
    bool closed = false;
    bool focused = true;
    bool minimized = false;
    bool background = false;  // mobile: the app went to the background
    std::map<SDL_FingerID, int> fingers;
    bool textInput = false;  // the platform's text input (input method, on-screen keyboard) is on

    // Nothing is stepped while nothing can be seen; a window that only lost the focus keeps drawing
    // (the game shows its pause menu).
    bool Paused() const { return minimized || background; }
    // Pointer positions come in window points; the drawing is in output pixels, which differ with high
    // DPI and, without a window manager, after a full-screen switch. Both map through the output.
    Vector2 ToReference(float x, float y) const {
        int w = 0, h = 0, ow = 0, oh = 0;
        SDL_GetWindowSize(window.get(), &w, &h);
        SDL_GetRendererOutputSize(device->Renderer(), &ow, &oh);
        const float sx = w > 0 ? static_cast<float>(ow) / static_cast<float>(w) : 1;
        const float sy = h > 0 ? static_cast<float>(oh) / static_cast<float>(h) : 1;
        return Letterbox::Fit(ow, oh).WindowToReference({x * sx, y * sy});
    }
    Vector2 FingerToReference(float fx, float fy) const {
        int ow = 0, oh = 0;
        SDL_GetRendererOutputSize(device->Renderer(), &ow, &oh);
        return Letterbox::Fit(ow, oh).WindowToReference(
            {fx * static_cast<float>(ow), fy * static_cast<float>(oh)});
    }
    void SetFullScreen(bool on);
    int FingerId(SDL_FingerID id) {
        if (auto it = fingers.find(id); it != fingers.end()) return it->second;
        // The smallest id not held by another finger, as phones number touches.
        int small = 0;
        while (std::any_of(fingers.begin(), fingers.end(), [&](const auto& f) { return f.second == small; }))
            ++small;
        fingers[id] = small;
        return small;
    }
    void LoseFocus(Input& input) {
        input.ReleaseAll();
        input.QueueFocus(false);
        fingers.clear();
    }
    void Handle(const SDL_Event& e, Input& input);
    // Starts or stops the platform's text input as a field takes or gives up the focus.
    void SyncTextInput(const Input& input) {
        if (input.TextFocused() == textInput) return;
        textInput = input.TextFocused();
        if (!textInput) {
            SDL_StopTextInput();
            return;
        }
        int w = 0, h = 0;
        SDL_GetWindowSize(window.get(), &w, &h);
        const Letterbox box = Letterbox::Fit(w, h);
        const Rect r = input.TextRect();
        const Vector2 tl = box.ReferenceToWindow({r.x, r.y + r.height});
        const Vector2 br = box.ReferenceToWindow({r.x + r.width, r.y});
        SDL_Rect area{static_cast<int>(tl.x), static_cast<int>(tl.y), static_cast<int>(br.x - tl.x),
                      static_cast<int>(br.y - tl.y)};
        // The input method's candidate list opens next to the field.
        SDL_SetTextInputRect(&area);
        SDL_StartTextInput();
    }
};

bool SdlWindow::DisplayAvailable(std::string& why) {
#if defined(__linux__) && !defined(__ANDROID__)
    // Probing the video drivers without a display makes the system libraries print their own
    // complaints; with no display to talk to, say so ourselves in one line.
    if (!std::getenv("SDL_VIDEODRIVER") && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
        why = "neither DISPLAY nor WAYLAND_DISPLAY is set";
        return false;
    }
#endif
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        why = std::string("SDL video cannot start: ") + SDL_GetError();
        return false;
    }
    bool ok = true;
    if (DisplaylessDriver(why)) {
        ok = false;
    } else if (SDL_GetNumVideoDisplays() < 1) {
        why = "no display is connected";
        ok = false;
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return ok;
}

SdlWindow::SdlWindow() : impl_(std::make_unique<Impl>()) {
    // Long compositions (a Chinese phrase) arrive whole instead of cut at 32 bytes.
    SDL_SetHint(SDL_HINT_IME_SUPPORT_EXTENDED_TEXT, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        throw std::runtime_error(std::string("window: SDL video cannot start: ") + SDL_GetError());
    // When the display's own driver cannot connect (a display server that refuses it, even for a
    // moment after DisplayAvailable said yes), SDL starts one without a display: a game window there
    // is never seen while the game plays on. Only a driver asked for by name may be one of those.
    if (std::string why; DisplaylessDriver(why)) {
        const char* asked = std::getenv("SDL_VIDEODRIVER");
        if (!asked || !std::strstr(asked, SDL_GetCurrentVideoDriver())) {
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            throw std::runtime_error("window: no display to show the window on (" + why + ")");
        }
    }
    impl_->window.reset(SDL_CreateWindow("Arrow Runner", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 1280,
                                         720, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI));
    if (!impl_->window) {
        const std::string why = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        throw std::runtime_error("window: cannot create the window: " + why);
    }
    try {
        impl_->device = SdlRenderDevice::CreateForWindow(impl_->window.get());
    } catch (...) {
        impl_->window.reset();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        throw;
    }
    SDL_SetWindowMinimumSize(impl_->window.get(), 320, 180);
    // Desktop SDL starts with text input on; it stays off until a text field takes the focus, so that
    // an input method never swallows the game's keys.
    SDL_StopTextInput();
    Log::Info(std::string("window: renderer ") + impl_->device->RendererName());
    try {
        impl_->pads = std::make_unique<SdlGamepads>();
    } catch (const std::exception& e) {
        Log::Error(std::string(e.what()) + "; playing without pads");
    }
    Impl* impl = impl_.get();
    Screen::InstallFullScreenHook(
        {[impl](bool on) { impl->SetFullScreen(on); }, [impl] { return impl->fullScreen; }});
}

// Desktop full screen, and back to the window as it was. Without a window manager the X window keeps
// its size when SDL switches, so the size and place are set by hand both ways; the drawing follows the
// renderer's output size at every frame either way.
void SdlWindow::Impl::SetFullScreen(bool on) {
    SDL_Window* w = window.get();
    if (on == fullScreen) return;
    if (on) {
        SDL_GetWindowPosition(w, &windowed.x, &windowed.y);
        SDL_GetWindowSize(w, &windowed.w, &windowed.h);
        // Placed over the whole display by hand first, while SDL still takes size changes (it ignores
        // them once the window is full screen): without a window manager nothing else moves the X
        // window, and with one the full-screen state below does the rest.
        SDL_Rect bounds{};
        if (SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(w)), &bounds) == 0) {
            SDL_SetWindowBordered(w, SDL_FALSE);
            SDL_SetWindowPosition(w, bounds.x, bounds.y);
            SDL_SetWindowSize(w, bounds.w, bounds.h);
        }
        if (SDL_SetWindowFullscreen(w, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) {
            Log::Error(std::string("window: cannot go full screen: ") + SDL_GetError());
            SDL_SetWindowBordered(w, SDL_TRUE);
            SDL_SetWindowSize(w, windowed.w, windowed.h);
            SDL_SetWindowPosition(w, windowed.x, windowed.y);
            return;
        }
    } else {
        if (SDL_SetWindowFullscreen(w, 0) != 0) {
            Log::Error(std::string("window: cannot leave full screen: ") + SDL_GetError());
            return;
        }
        SDL_SetWindowBordered(w, SDL_TRUE);
        SDL_SetWindowSize(w, windowed.w, windowed.h);
        SDL_SetWindowPosition(w, windowed.x, windowed.y);
    }
    fullScreen = on;
    int ow = 0, oh = 0;
    SDL_GetRendererOutputSize(device->Renderer(), &ow, &oh);
    Log::Info("window: " + std::string(on ? "full screen " : "windowed ") + std::to_string(ow) + "x" +
              std::to_string(oh));
}

SdlWindow::~SdlWindow() {
    Screen::InstallFullScreenHook({});
    impl_->pads.reset();
    impl_->device.reset();
    impl_->window.reset();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

SdlRenderDevice& SdlWindow::device() {
    return *impl_->device;
}
bool SdlWindow::closed() const {
    return impl_->closed;
}
bool SdlWindow::paused() const {
    return impl_->Paused();
}

void SdlWindow::ToggleFullscreen() {
    impl_->SetFullScreen(!impl_->fullScreen);
}

bool SdlWindow::FullScreen() const {
    return impl_->fullScreen;
}

void SdlWindow::WindowSize(int& w, int& h) const {
    SDL_GetWindowSize(impl_->window.get(), &w, &h);
}

void SdlWindow::PumpEvents(Input& input) {
    SDL_Event e;
    while (SDL_PollEvent(&e))
        impl_->Handle(e, input);
    impl_->SyncTextInput(input);
}

void SdlWindow::Impl::Handle(const SDL_Event& e, Input& input) {
    if (pads && pads->Handle(e, input)) return;
    switch (e.type) {
        case SDL_QUIT:
            closed = true;
            break;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                case SDL_WINDOWEVENT_CLOSE:
                    closed = true;
                    break;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    if (focused) LoseFocus(input);
                    focused = false;
                    break;
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    focused = true;
                    break;
                case SDL_WINDOWEVENT_MINIMIZED:
                    if (!minimized) LoseFocus(input);
                    minimized = true;
                    break;
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_MAXIMIZED:
                    minimized = false;
                    break;
                default:
                    break;
            }
            break;
        case SDL_APP_WILLENTERBACKGROUND:
        case SDL_APP_DIDENTERBACKGROUND:
            if (!background) LoseFocus(input);
            background = true;
            break;
        case SDL_APP_DIDENTERFOREGROUND:
            background = false;
            break;
        case SDL_TEXTINPUT:
            input.QueueText(e.text.text);
            break;
        case SDL_TEXTEDITING:
            input.QueueComposition(e.edit.text, e.edit.start);
            break;
        case SDL_TEXTEDITING_EXT:
            input.QueueComposition(e.editExt.text ? e.editExt.text : "", e.editExt.start);
            SDL_free(e.editExt.text);
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            // A held key repeats inside a text field (Backspace, the arrows), nowhere else.
            if (e.key.repeat && !input.TextFocused()) break;
            if (input.TextFocused() && e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_v &&
                (e.key.keysym.mod & KMOD_CTRL)) {
                if (char* clip = SDL_GetClipboardText()) {
                    input.QueueText(clip);
                    SDL_free(clip);
                }
                break;
            }
            const bool altEnter = (e.key.keysym.scancode == SDL_SCANCODE_RETURN ||
                                   e.key.keysym.scancode == SDL_SCANCODE_KP_ENTER) &&
                                  (e.key.keysym.mod & KMOD_ALT) != 0;
            if (e.key.keysym.scancode == SDL_SCANCODE_F11 || altEnter) {
                if (e.type == SDL_KEYDOWN) SetFullScreen(!fullScreen);
                break;
            }
            input.QueueKey(FromScancode(e.key.keysym.scancode), e.type == SDL_KEYDOWN);
            break;
        }
        // A finger also arrives as a synthetic mouse (and on phones a mouse as a synthetic finger):
        // only the real source counts, so one press is never read twice.
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
            input.QueueMouseButton(
                e.type == SDL_MOUSEBUTTONDOWN,
                ToReference(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
            break;
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID) break;
            input.QueueMouseMove(ToReference(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)));
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            if (e.tfinger.touchId == SDL_MOUSE_TOUCHID) break;
            const Vector2 at = FingerToReference(e.tfinger.x, e.tfinger.y);
            const int id = FingerId(e.tfinger.fingerId);
            if (e.type == SDL_FINGERDOWN)
                input.QueueTouch(id, at, TouchPhase::Began);
            else if (e.type == SDL_FINGERMOTION)
                input.QueueTouch(id, at, TouchPhase::Moved);
            else {
                input.QueueTouch(id, at, TouchPhase::Ended);
                fingers.erase(e.tfinger.fingerId);
            }
            break;
        }
        default:
            break;
    }
}

int RunWindowLoop(SdlWindow& window, World& world, std::function<bool()> keepRunning,
                  std::function<void(double)> step) {
    if (!step) step = [&world](double dt) { world.Frame(dt); };
    struct RendererScope {
        World& world;
        RenderDevice* previous;
        ~RendererScope() { world.renderer = previous; }
    } scope{world, world.renderer};
    if (!world.renderer) world.renderer = &window.device();

    Uint64 last = SDL_GetPerformanceCounter();
    Uint64 deadline = last;
    bool wasPaused = false;
    while (true) {
        window.PumpEvents(world.Get<Engine::Input>());
        if (window.closed() || (keepRunning && !keepRunning())) break;
        if (window.paused()) {
            wasPaused = true;
            SDL_WaitEventTimeout(nullptr, 100);
            continue;
        }
        if (wasPaused) {
            // The pause is not game time: restart the clock.
            wasPaused = false;
            last = deadline = SDL_GetPerformanceCounter();
        }
        const Uint64 now = SDL_GetPerformanceCounter();
        step(Seconds(now - last));
        last = now;

        const int fps = Application::TargetFrameRate();
        if (fps <= 0) continue;
        deadline += SDL_GetPerformanceFrequency() / static_cast<Uint64>(fps);
        const Uint64 after = SDL_GetPerformanceCounter();
        // A late frame moves the schedule instead of rushing frames to catch up.
        if (deadline < after)
            deadline = after;
        else
            WaitUntil(deadline);
    }
    return 0;
}

int RunWindowLoop(World& world, std::function<bool()> keepRunning, std::function<void(double)> step) {
    SdlWindow window;
    return RunWindowLoop(window, world, std::move(keepRunning), std::move(step));
}

}  // namespace Engine
