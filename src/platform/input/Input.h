#pragma once
// Input state for one frame: keys, the primary mouse button, touches, and the platform kind.
// Backends queue raw events; BeginFrame turns them into this frame's state. Screen points are pixels
// of the 1920x1080 reference screen, origin bottom left, y up.
//
// A press that begins on an on-screen button is captured by the UI: the game's polled queries
// (mouse button down/up, touches) do not see it, so one tap never enters two commands.
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/core/Math.h"
#include "platform/core/World.h"

namespace Engine {

enum class KeyCode {
    None,
    A,
    B,
    C,
    D,
    E,
    F,
    G,
    H,
    I,
    J,
    K,
    L,
    M,
    N,
    O,
    P,
    Q,
    R,
    S,
    T,
    U,
    V,
    W,
    X,
    Y,
    Z,
    Alpha0,
    Alpha1,
    Alpha2,
    Alpha3,
    Alpha4,
    Alpha5,
    Alpha6,
    Alpha7,
    Alpha8,
    Alpha9,
    Space,
    Return,
    Escape,
    Backspace,
    Tab,
    LeftArrow,
    RightArrow,
    UpArrow,
    DownArrow,
    F1,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    F11,
    F12,
    Count
};
const char* KeyName(KeyCode key);
// "W", "Space", "F11", ...; KeyCode::None when unknown.
KeyCode KeyFromName(const std::string& name);

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;
    Vector2 position;
    TouchPhase phase = TouchPhase::Began;
};

enum class PlatformKind { Desktop, Phone };

// A game controller's buttons and axes, by the layout of a common pad (A at the bottom of the four
// face buttons). Names for scripts: "dpup", "a", "start", ... and "leftx", "righttrigger", ...
enum class PadButton {
    DpUp,
    DpDown,
    DpLeft,
    DpRight,
    A,
    B,
    X,
    Y,
    Start,
    Back,
    LeftShoulder,
    RightShoulder,
    Count
};
// Sticks run -1..1 (x right, y down, as the pads report them); triggers 0..1.
enum class PadAxis { LeftX, LeftY, LeftTrigger, RightTrigger, Count };
const char* PadButtonName(PadButton b);
const char* PadAxisName(PadAxis a);
// PadButton::Count / PadAxis::Count when unknown.
PadButton PadButtonFromName(const std::string& name);
PadAxis PadAxisFromName(const std::string& name);

// What the player touched last: prompts show the pad's buttons after a pad was used.
enum class InputDevice { KeyboardMouse, Pad };

// A pointer press or release seen this frame, for the UI event system. Pointer -1 is the mouse.
struct PointerEvent {
    int pointer;
    Vector2 position;
    bool down;
};

// What a focused text field receives this frame, in order: committed text (typed, pasted or from an
// input method), the input method's composition in progress, and editing keys.
struct TextEvent {
    enum class Kind { Commit, Composition, Key } kind = Kind::Commit;
    std::string text;  // Commit, Composition (empty: the composition ended)
    int cursor = 0;    // Composition: the caret within it, in code points
    KeyCode key = KeyCode::None;
};

// One input event as a backend (or a bot) queued it, for recording a play: keys, the primary
// button, touches, committed text, pad buttons and axes and the focus (pointer moves, the wheel and
// compositions are not recorded).
struct QueuedInput {
    enum class Kind { Key, MouseButton, Touch, Text, PadButton, PadAxis, Focus } kind = Kind::Key;
    KeyCode key = KeyCode::None;
    bool down = false;
    Vector2 position;
    int finger = 0;
    TouchPhase phase = TouchPhase::Began;
    std::string text;
    PadButton padButton = PadButton::Count;
    PadAxis padAxis = PadAxis::Count;
    float value = 0;  // a pad axis
};

class Input : public System {
  public:
    // Game-facing queries of the current world's input.
    static bool GetKey(KeyCode key);
    static bool GetKeyDown(KeyCode key);
    static bool GetKeyUp(KeyCode key);
    static bool GetMouseButton(int button);
    static bool GetMouseButtonDown(int button);
    static bool GetMouseButtonUp(int button);
    static Vector2 mousePosition();
    static int touchCount();
    static Touch GetTouch(int index);
    static PlatformKind platform();
    static bool GetPadButton(PadButton b);
    static bool GetPadButtonDown(PadButton b);
    static bool GetPadButtonUp(PadButton b);
    static float GetPadAxis(PadAxis a);
    // The window lost the focus (or was minimised, or the app went to the background) this frame.
    static bool FocusLost();
    static InputDevice LastDevice();

    // Backend side.
    void QueueKey(KeyCode key, bool down);
    void QueueMouseButton(bool down, Vector2 position);  // primary button only
    void QueueMouseMove(Vector2 position);
    void QueueTouch(int fingerId, Vector2 position, TouchPhase phase);
    // Text for the focused field; without one it is dropped.
    void QueueText(std::string text);
    void QueueComposition(std::string text, int cursor);
    // Mouse wheel: positive scrolls the content up (the wheel turned away from the player).
    void QueueWheel(float lines);
    void BeginFrame() override;
    void QueuePadButton(PadButton b, bool down);
    void QueuePadAxis(PadAxis a, float value);
    void QueueFocus(bool focused);
    void SetPlatform(PlatformKind p) { platform_ = p; }
    PlatformKind Platform() const { return platform_; }
    // Called with every recorded kind of event as it is queued (empty: none).
    void SetObserver(std::function<void(const QueuedInput&)> observer) { observer_ = std::move(observer); }
    // Forgets every held key, button and touch (focus lost). The releases are not observed: they follow
    // from the focus loss, which is.
    void ReleaseAll();

    // UI event system side.
    const std::vector<PointerEvent>& PointerEvents() const { return pointerEvents_; }
    void CapturePointer(int pointer);
    bool IsCaptured(int pointer) const { return captured_.count(pointer) != 0; }

    // Text entry. While a field holds the focus every key goes to it alone: the game's key queries
    // see nothing, so typing never enters a command. The backend starts the platform's text input
    // (input method, on-screen keyboard) while TextFocused() and places it at TextRect().
    void SetTextFocus(bool focused, Rect screenRect = {});
    bool TextFocused() const { return textFocused_; }
    Rect TextRect() const { return textRect_; }
    const std::vector<TextEvent>& TextEvents() const { return textEvents_; }
    float Wheel() const { return wheel_; }

    // Instance queries (the static ones forward here).
    bool Key(KeyCode k) const { return held_[Index(k)]; }
    bool KeyDown(KeyCode k) const { return down_[Index(k)]; }
    bool KeyUp(KeyCode k) const { return up_[Index(k)]; }
    bool MouseHeld() const { return mouseHeld_; }
    bool MouseDown() const { return mouseDown_ && !IsCaptured(-1); }
    bool MouseUp() const { return mouseUp_ && !mouseUpCaptured_; }
    Vector2 MousePosition() const { return mousePos_; }
    std::vector<Touch> VisibleTouches() const;
    bool PadHeld(PadButton b) const { return padHeld_[static_cast<int>(b)]; }
    bool PadDown(PadButton b) const { return padDown_[static_cast<int>(b)]; }
    bool PadUp(PadButton b) const { return padUp_[static_cast<int>(b)]; }
    float PadAxisValue(PadAxis a) const { return axes_[static_cast<int>(a)]; }
    bool FocusLostThisFrame() const { return focusLost_; }
    InputDevice Device() const { return device_; }

  private:
    static std::size_t Index(KeyCode k) { return static_cast<std::size_t>(k); }
    struct Event {
        enum Kind {
            Key,
            MouseButton,
            MouseMove,
            TouchEv,
            Text,
            Composition,
            Wheel,
            PadButtonEv,
            PadAxisEv,
            Focus
        } kind = Key;
        std::string text;
        float amount = 0;
        int pad = 0;  // PadButton or PadAxis
        float value = 0;
        KeyCode key = KeyCode::None;
        bool down = false;
        Vector2 position;
        int finger = 0;
        TouchPhase phase = TouchPhase::Began;
    };
    std::vector<Event> queue_;
    std::vector<Event> laterSpare_;
    bool held_[static_cast<int>(KeyCode::Count)] = {};
    bool down_[static_cast<int>(KeyCode::Count)] = {};
    bool up_[static_cast<int>(KeyCode::Count)] = {};
    bool mouseHeld_ = false, mouseDown_ = false, mouseUp_ = false, mouseUpCaptured_ = false;
    Vector2 mousePos_;
    std::vector<Touch> touches_;
    std::vector<PointerEvent> pointerEvents_;
    std::set<int> captured_;
    std::set<int> releasingCaptured_;  // captured pointers released this frame: freed next frame
    PlatformKind platform_ = PlatformKind::Desktop;
    std::vector<TextEvent> textEvents_;
    bool textFocused_ = false;
    Rect textRect_;
    float wheel_ = 0;
    bool padHeld_[static_cast<int>(PadButton::Count)] = {};
    bool padDown_[static_cast<int>(PadButton::Count)] = {};
    bool padUp_[static_cast<int>(PadButton::Count)] = {};
    float axes_[static_cast<int>(PadAxis::Count)] = {};
    bool focusLost_ = false;
    InputDevice device_ = InputDevice::KeyboardMouse;
    std::function<void(const QueuedInput&)> observer_;
};

}  // namespace Engine
