/*
 * Collects raw input events in a queue and turns them, once a frame, into state that game code can
 * poll. The Queue methods append to queue_ and, for the recorded kinds, tell the observer at once;
 * nothing they add is visible until BeginFrame replays the queue. BeginFrame first clears last
 * frame's presses and releases, then applies events in order and puts off those that would hide a
 * change already made. The static queries forward to the Input of the current World. Captured
 * pointers are filtered out when queries read the state, not when events are applied, so the UI
 * still sees them.
 */
#include "platform/input/Input.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "platform/core/World.h"

namespace Engine {

namespace {
// Indexed by KeyCode, so the order must follow the enum. A missing entry would still compile, but
// would leave a null pointer at the end, which KeyFromName would then compare with a string.
constexpr std::array<const char*, static_cast<int>(KeyCode::Count)> kNames = {
    "None", "A",     "B",      "C",      "D",         "E",   "F",    "G",     "H",   "I",    "J",  "K",
    "L",    "M",     "N",      "O",      "P",         "Q",   "R",    "S",     "T",   "U",    "V",  "W",
    "X",    "Y",     "Z",      "0",      "1",         "2",   "3",    "4",     "5",   "6",    "7",  "8",
    "9",    "Space", "Return", "Escape", "Backspace", "Tab", "Left", "Right", "Up",  "Down", "F1", "F2",
    "F3",   "F4",    "F5",     "F6",     "F7",        "F8",  "F9",   "F10",   "F11", "F12"};
constexpr std::array<const char*, static_cast<int>(PadButton::Count)> kPadButtons = {
    "dpup",  "dpdown", "dpleft",       "dpright",      "a", "b", "x", "y",
    "start", "back",   "leftshoulder", "rightshoulder"};
constexpr std::array<const char*, static_cast<int>(PadAxis::Count)> kPadAxes = {
    "leftx", "lefty", "lefttrigger", "righttrigger"};
Input& Current() {
    return World::Current().Get<Input>();
}
}  // namespace

const char* KeyName(KeyCode key) {
    // KeyCode::Count is one past the end, so at() throws std::out_of_range for it.
    return kNames.at(static_cast<std::size_t>(key));
}

KeyCode KeyFromName(const std::string& name) {
    // The match is exact, case included: "Space" is found, "space" gives None. Index 0 can be left
    // out because "None" falls through to the same result.
    for (std::size_t i = 1; i < kNames.size(); ++i)
        if (name == kNames[i]) return static_cast<KeyCode>(i);
    return KeyCode::None;
}

const char* PadButtonName(PadButton b) {
    return kPadButtons.at(static_cast<std::size_t>(b));
}
const char* PadAxisName(PadAxis a) {
    return kPadAxes.at(static_cast<std::size_t>(a));
}
PadButton PadButtonFromName(const std::string& name) {
    for (std::size_t i = 0; i < kPadButtons.size(); ++i)
        if (name == kPadButtons[i]) return static_cast<PadButton>(i);
    // Count marks an unknown name. QueuePadButton ignores it, but it is no valid index into the
    // pad state, so test for it before passing it to a query.
    return PadButton::Count;
}
PadAxis PadAxisFromName(const std::string& name) {
    for (std::size_t i = 0; i < kPadAxes.size(); ++i)
        if (name == kPadAxes[i]) return static_cast<PadAxis>(i);
    return PadAxis::Count;
}

bool Input::GetPadButton(PadButton b) {
    return Current().PadHeld(b);
}
bool Input::GetPadButtonDown(PadButton b) {
    return Current().PadDown(b);
}
bool Input::GetPadButtonUp(PadButton b) {
    return Current().PadUp(b);
}
float Input::GetPadAxis(PadAxis a) {
    return Current().PadAxisValue(a);
}
bool Input::FocusLost() {
    return Current().FocusLostThisFrame();
}
InputDevice Input::LastDevice() {
    return Current().Device();
}

void Input::QueuePadButton(PadButton b, bool down) {
    // Drops what PadButtonFromName returns for an unknown name, which would otherwise index past
    // the end of padHeld_ in BeginFrame.
    if (b == PadButton::Count) return;
    Event e;
    e.kind = Event::PadButtonEv;
    e.pad = static_cast<int>(b);
    e.down = down;
    queue_.push_back(e);
    if (observer_) {
        QueuedInput q{QueuedInput::Kind::PadButton};
        q.down = down;
        q.padButton = b;
        observer_(q);
    }
}

void Input::QueuePadAxis(PadAxis a, float value) {
    if (a == PadAxis::Count) return;
    Event e;
    e.kind = Event::PadAxisEv;
    e.pad = static_cast<int>(a);
    // Sticks keep their sign and triggers do not: -0.3 stays -0.3 for LeftX but becomes 0 for
    // LeftTrigger. The observer below gets the clamped value, so a recording holds what the game
    // will read.
    e.value = std::clamp(value, a == PadAxis::LeftX || a == PadAxis::LeftY ? -1.0f : 0.0f, 1.0f);
    queue_.push_back(e);
    if (observer_) {
        QueuedInput q{QueuedInput::Kind::PadAxis};
        q.padAxis = a;
        q.value = e.value;
        observer_(q);
    }
}

void Input::QueueFocus(bool focused) {
    Event e;
    e.kind = Event::Focus;
    e.down = focused;
    queue_.push_back(e);
    if (observer_) {
        QueuedInput q{QueuedInput::Kind::Focus};
        q.down = focused;
        observer_(q);
    }
}

bool Input::GetKey(KeyCode key) {
    return Current().Key(key);
}
bool Input::GetKeyDown(KeyCode key) {
    return Current().KeyDown(key);
}
bool Input::GetKeyUp(KeyCode key) {
    return Current().KeyUp(key);
}
// Unlike the Down and Up queries below, this one still reports a press that the UI has captured.
bool Input::GetMouseButton(int button) {
    return button == 0 && Current().MouseHeld();
}
bool Input::GetMouseButtonDown(int button) {
    return button == 0 && Current().MouseDown();
}
bool Input::GetMouseButtonUp(int button) {
    return button == 0 && Current().MouseUp();
}
Vector2 Input::mousePosition() {
    return Current().MousePosition();
}
int Input::touchCount() {
    // The count and the index of GetTouch both refer to the uncaptured touches. Capturing a finger
    // between the two calls shifts the indices, and GetTouch throws std::out_of_range once the
    // index is too large.
    return static_cast<int>(Current().VisibleTouches().size());
}
Touch Input::GetTouch(int index) {
    return Current().VisibleTouches().at(static_cast<std::size_t>(index));
}
PlatformKind Input::platform() {
    return Current().Platform();
}

void Input::QueueKey(KeyCode key, bool down) {
    // None is index 0 of held_, so without this check an unmapped key would be held and released
    // like a real one.
    if (key == KeyCode::None) return;
    Event e;
    e.kind = Event::Key;
    e.key = key;
    e.down = down;
    queue_.push_back(e);
    if (observer_) observer_({QueuedInput::Kind::Key, key, down});
}

void Input::QueueMouseButton(bool down, Vector2 position) {
    Event e;
    e.kind = Event::MouseButton;
    e.down = down;
    e.position = position;
    queue_.push_back(e);
    if (observer_) observer_({QueuedInput::Kind::MouseButton, KeyCode::None, down, position});
}

void Input::QueueMouseMove(Vector2 position) {
    Event e;
    e.kind = Event::MouseMove;
    e.position = position;
    queue_.push_back(e);
}

void Input::QueueTouch(int fingerId, Vector2 position, TouchPhase phase) {
    Event e;
    e.kind = Event::TouchEv;
    e.finger = fingerId;
    e.position = position;
    e.phase = phase;
    queue_.push_back(e);
    if (observer_) observer_({QueuedInput::Kind::Touch, KeyCode::None, false, position, fingerId, phase});
}

void Input::QueueText(std::string text) {
    if (text.empty()) return;
    Event e;
    e.kind = Event::Text;
    e.text = std::move(text);
    // The observer has to run before the push here, because the push moves the text out of e.
    if (observer_)
        observer_({QueuedInput::Kind::Text, KeyCode::None, false, {}, 0, TouchPhase::Began, e.text});
    queue_.push_back(std::move(e));
}

void Input::QueueComposition(std::string text, int cursor) {
    Event e;
    e.kind = Event::Composition;
    e.text = std::move(text);
    // The finger field carries the caret for this kind of event; BeginFrame copies it into
    // TextEvent::cursor. Empty text is queued too, as it tells the field that the composition has
    // ended.
    e.finger = cursor;
    queue_.push_back(std::move(e));
}

void Input::QueueWheel(float lines) {
    Event e;
    e.kind = Event::Wheel;
    e.amount = lines;
    queue_.push_back(e);
}

void Input::SetTextFocus(bool focused, Rect screenRect) {
    if (focused && !textFocused_) {
        // Keys held when the field takes the focus are let go, so none stays held under the typing.
        for (std::size_t i = 0; i < std::size(held_); ++i)
            if (held_[i]) {
                held_[i] = false;
                // KeyUp reports this until the next BeginFrame. The physical release that follows
                // gives no second one: it is dropped while the field has the focus, and finds
                // held_ already false afterwards.
                up_[i] = true;
            }
    }
    // A repeated call with focus still held only moves the rectangle; the keys are let go just on
    // the change from unfocused to focused.
    textFocused_ = focused;
    textRect_ = screenRect;
}

void Input::BeginFrame() {
    textEvents_.clear();
    wheel_ = 0;
    std::fill(std::begin(down_), std::end(down_), false);
    std::fill(std::begin(up_), std::end(up_), false);
    mouseDown_ = mouseUp_ = mouseUpCaptured_ = false;
    std::fill(std::begin(padDown_), std::end(padDown_), false);
    std::fill(std::begin(padUp_), std::end(padUp_), false);
    focusLost_ = false;
    pointerEvents_.clear();
    // Captures whose release was seen last frame end before any new event is applied, so that a
    // new press with the same pointer id starts uncaptured and the UI has to claim it again.
    for (int p : releasingCaptured_)
        captured_.erase(p);
    releasingCaptured_.clear();

    // Touches that ended last frame are gone; the others rest unless an event moves them.
    std::erase_if(touches_, [](const Touch& t) {
        return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
    });
    for (auto& t : touches_)
        t.phase = TouchPhase::Stationary;

    // A change that would undo one already made this frame (down then up) waits for the next frame,
    // so that every press is seen for at least one frame.
    std::vector<Event>& later = laterSpare_;  // its buffer is kept from frame to frame
    later.clear();
    // These sets name what has already changed this frame. Once a key is in keysChanged, its later
    // events all wait, which keeps their order: W down, up, down queued together gives a press in
    // this frame, a release in the next and a press in the third.
    std::set<int, std::less<int>, PoolAllocator<int>> keysChanged, fingersChanged, padChanged;
    bool mouseChanged = false;
    for (const Event& e : queue_) {
        switch (e.kind) {
            case Event::Text:
                if (textFocused_) textEvents_.push_back({TextEvent::Kind::Commit, e.text, 0, KeyCode::None});
                break;
            case Event::Composition:
                if (textFocused_)
                    textEvents_.push_back({TextEvent::Kind::Composition, e.text, e.finger, KeyCode::None});
                break;
            case Event::Wheel:
                wheel_ += e.amount;
                break;
            case Event::Key: {
                if (textFocused_) {
                    // Typing leaves held_ alone. Releases are dropped, and each down that is
                    // queued reaches the field, repeats included.
                    if (e.down) textEvents_.push_back({TextEvent::Kind::Key, {}, 0, e.key});
                    break;
                }
                const auto i = Index(e.key);
                if (keysChanged.count(static_cast<int>(i))) {
                    later.push_back(e);
                    break;
                }
                if (e.down) device_ = InputDevice::KeyboardMouse;
                // A down for a held key, or an up for one that is not held, changes nothing. It is
                // not added to keysChanged either, so it does not delay the events behind it.
                if (e.down && !held_[i]) {
                    held_[i] = down_[i] = true;
                    keysChanged.insert(static_cast<int>(i));
                } else if (!e.down && held_[i]) {
                    held_[i] = false;
                    up_[i] = true;
                    keysChanged.insert(static_cast<int>(i));
                }
                break;
            }
            case Event::PadButtonEv: {
                const auto i = static_cast<std::size_t>(e.pad);
                if (padChanged.count(e.pad)) {
                    later.push_back(e);
                    break;
                }
                // For the pad a release names the device as well, while for keys only a press
                // does.
                device_ = InputDevice::Pad;
                if (e.down != padHeld_[i]) {
                    padHeld_[i] = e.down;
                    (e.down ? padDown_ : padUp_)[i] = true;
                    padChanged.insert(e.pad);
                }
                break;
            }
            case Event::PadAxisEv:
                // A resting stick reports small values now and then: only a real push names the pad.
                if (std::abs(e.value) > 0.5f) device_ = InputDevice::Pad;
                // Axes are never put off, so the last value in the queue wins: 0.9 followed by 0
                // in one frame reads as 0, though the push still names the pad.
                axes_[e.pad] = e.value;
                break;
            case Event::Focus:
                // Only the loss is kept, for this one frame. Held keys and buttons are not touched
                // here; ReleaseAll does that.
                if (!e.down) focusLost_ = true;
                break;
            case Event::MouseMove:
                // A move after a press or release waits, so that the position read in this frame
                // is where the button changed. After a press at x 100 and a move to x 140, the
                // pointer stays at 100 until the next frame.
                if (mouseChanged)
                    later.push_back(e);
                else
                    mousePos_ = e.position;
                break;
            case Event::MouseButton:
                if (mouseChanged) {
                    later.push_back(e);
                    break;
                }
                mousePos_ = e.position;
                if (e.down && !mouseHeld_) {
                    device_ = InputDevice::KeyboardMouse;
                    mouseHeld_ = mouseDown_ = mouseChanged = true;
                    // Pointer events are recorded before anyone can capture them; the UI reads
                    // this list to decide whether to call CapturePointer.
                    pointerEvents_.push_back({-1, e.position, true});
                } else if (!e.down && mouseHeld_) {
                    mouseHeld_ = false;
                    mouseUp_ = mouseChanged = true;
                    pointerEvents_.push_back({-1, e.position, false});
                }
                break;
            case Event::TouchEv: {
                if (fingersChanged.count(e.finger)) {
                    later.push_back(e);
                    break;
                }
                auto it = std::find_if(touches_.begin(), touches_.end(),
                                       [&](const Touch& t) { return t.fingerId == e.finger; });
                if (e.phase == TouchPhase::Began) {
                    if (it != touches_.end()) break;  // already down: a duplicate report
                    touches_.push_back({e.finger, e.position, TouchPhase::Began});
                    // From here on this finger's moves and its end wait for the next frame, so
                    // that the Began phase is seen by whoever polls.
                    fingersChanged.insert(e.finger);
                    pointerEvents_.push_back({e.finger, e.position, true});
                } else if (it != touches_.end()) {
                    it->position = e.position;
                    // Moves do not enter fingersChanged: several in one frame merge into the last
                    // position, and an end can still follow in the same frame. Even a queued
                    // Stationary shows as Moved.
                    if (e.phase == TouchPhase::Moved || e.phase == TouchPhase::Stationary) {
                        it->phase = TouchPhase::Moved;
                    } else {
                        it->phase = e.phase;
                        // The ended touch stays in touches_ for this frame. A new Began with the
                        // same id therefore has to wait; the next BeginFrame erases the old touch
                        // first, so it is not taken for a duplicate.
                        fingersChanged.insert(e.finger);
                        pointerEvents_.push_back({e.finger, e.position, false});
                    }
                }
                break;
            }
        }
    }
    // The events put off become the head of the next queue, ahead of anything queued later. The
    // swap leaves the old queue's buffer in laterSpare_ for reuse.
    queue_.swap(later);
    later.clear();

    // A captured press is freed in the frame after its release, so its release stays hidden too.
    if (mouseUp_ && IsCaptured(-1)) {
        mouseUpCaptured_ = true;
        releasingCaptured_.insert(-1);
    }
    for (const auto& t : touches_)
        if ((t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled) && IsCaptured(t.fingerId))
            releasingCaptured_.insert(t.fingerId);
}

// Works from the state of the last BeginFrame and only queues the releases, so the game sees them
// as ordinary KeyUp and Canceled changes in the next one. The observer is taken out meanwhile, as
// the Queue methods would call it, and put back at the end.
void Input::ReleaseAll() {
    const auto observer = std::exchange(observer_, {});
    for (std::size_t i = 0; i < std::size(held_); ++i)
        if (held_[i]) QueueKey(static_cast<KeyCode>(i), false);
    if (mouseHeld_) QueueMouseButton(false, mousePos_);
    // A touch that has already ended gets a Canceled too; this is harmless, since it is erased
    // before the queue is replayed and the event finds no finger.
    for (const auto& t : touches_)
        QueueTouch(t.fingerId, t.position, TouchPhase::Canceled);
    for (std::size_t i = 0; i < std::size(padHeld_); ++i)
        if (padHeld_[i]) QueuePadButton(static_cast<PadButton>(i), false);
    for (std::size_t i = 0; i < std::size(axes_); ++i)
        if (axes_[i] != 0) QueuePadAxis(static_cast<PadAxis>(i), 0);
    observer_ = observer;
}

void Input::CapturePointer(int pointer) {
    captured_.insert(pointer);
    // BeginFrame has already looked for captured releases by now. If the mouse went up this frame,
    // the capture must mark itself for freeing, or it would last into the next press and hide that
    // from the game.
    if (pointer == -1 && mouseUp_) {
        mouseUpCaptured_ = true;
        releasingCaptured_.insert(-1);
    }
}

// Builds a new list on each call, in the order in which the fingers went down.
std::vector<Touch> Input::VisibleTouches() const {
    std::vector<Touch> out;
    for (const auto& t : touches_)
        if (!IsCaptured(t.fingerId)) out.push_back(t);
    return out;
}

}  // namespace Engine
