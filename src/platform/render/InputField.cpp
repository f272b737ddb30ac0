/*
 * Edits one line of UTF-8 text from the frame's input events and mirrors the result onto a label,
 * caret, underline and placeholder. At most one field holds the focus, kept in a process-wide
 * reference. Update takes the focus on a press and passes each text event to Apply, which changes
 * the text, composition or caret and then calls Refresh. LateUpdate refreshes again, so the
 * visuals also follow the blink clock and changes made without an event.
 */
#include "platform/render/InputField.h"

#include <algorithm>
#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/core/StaticReset.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"
#include "platform/core/Utf8.h"
#include "platform/core/World.h"
#include "platform/data/FieldVisitor.h"
#include "platform/input/Input.h"
#include "platform/render/TextMetrics.h"

namespace Engine {

namespace {
Ref<InputField> g_focused{"InputField.focused"};
StaticReset resetFocus{ResetScope::Process, [] { g_focused.Reset(); }};

// The object's rect on the reference screen, as an axis-aligned box.
Rect BoundsOnScreen(const Transform& t) {
    // Two opposite corners are enough while the object is not rotated; min and abs keep the size
    // positive when an axis is mirrored.
    const Rect r = t.LocalRect();
    const Affine2D m = t.LocalToWorld();
    const Vector2 a = m.Apply({r.x, r.y}), b = m.Apply({r.x + r.width, r.y + r.height});
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y)};
}
}  // namespace

void InputField::Reflect(FieldVisitor& v) {
    v.Field("textComponent", textComponent);
    v.Field("placeholder", placeholder);
    v.Field("caret", caret);
    v.Field("underline", underline);
    v.Field("characterLimit", characterLimit);
    v.Field("onSubmit", onSubmit);
    v.Field("text", text_);
    if (v.IsReading()) {
        // Validation can change the byte length, so the caret is set only after it.
        text_ = Utf8::ToValid(text_);
        caret_ = text_.size();
    }
}

void InputField::SetText(std::string text) {
    text_ = Utf8::ToValid(text);
    caret_ = text_.size();
    composition_.clear();
    Refresh();
}

InputField* InputField::Focused() {
    return g_focused.Get();
}

bool InputField::IsFocused() const {
    return g_focused.Get() == this;
}

void InputField::Focus() {
    if (!IsActiveAndEnabled()) return;
    // The old field must let go before g_focused changes: Unfocus does nothing for a field that is
    // not focused, and its SetTextFocus(false) has to come before the SetTextFocus(true) below.
    if (InputField* other = g_focused.Get(); other && other != this) other->Unfocus();
    g_focused = this;
    blinkStart_ = Time::unscaledTime();
    World::Current().Get<Input>().SetTextFocus(true, ScreenRect());
    Refresh();
}

void InputField::Unfocus() {
    if (!IsFocused()) return;
    // Reset first, so that Refresh sees the field as unfocused and hides the caret and underline.
    // An unfinished composition is dropped, not committed.
    g_focused.Reset();
    composition_.clear();
    // OnDisable also ends up here, and there may be no current world then.
    if (World::HasCurrent()) World::Current().Get<Input>().SetTextFocus(false);
    Refresh();
}

Rect InputField::ScreenRect() const {
    return BoundsOnScreen(transform());
}

void InputField::Insert(const std::string& committed) {
    std::string add = Utf8::ToValid(committed);
    // One line: line breaks and tabs in pasted text become spaces.
    for (char& c : add)
        if (c == '\n' || c == '\r' || c == '\t') c = ' ';
    if (characterLimit > 0) {
        // Counts the code points already held, going no further than the limit. With a limit of 10
        // and 8 held, room is 2 and the rest of the insertion is cut off; text already at the
        // limit leaves room 0.
        const std::size_t have = Utf8::OffsetOfCodePoint(text_, static_cast<std::size_t>(characterLimit));
        std::size_t count = 0;
        for (std::size_t at = 0; at < have; at = Utf8::NextBoundary(text_, at))
            ++count;
        const std::size_t room =
            static_cast<std::size_t>(characterLimit) - std::min<std::size_t>(count, characterLimit);
        add.resize(Utf8::OffsetOfCodePoint(add, room));
    }
    text_.insert(caret_, add);
    caret_ += add.size();
}

void InputField::Apply(const TextEvent& e) {
    switch (e.kind) {
        case TextEvent::Kind::Commit:
            composition_.clear();
            Insert(e.text);
            break;
        case TextEvent::Kind::Composition:
            composition_ = Utf8::ToValid(e.text);
            compositionCursor_ = e.cursor;
            break;
        case TextEvent::Kind::Key:
            // While composing, the input method owns these keys.
            if (!composition_.empty()) break;
            switch (e.key) {
                case KeyCode::Backspace:
                    if (caret_ > 0) {
                        // The caret sits on a code point boundary, so stepping back to the
                        // previous one removes a whole character: in "aé" it goes from byte 3 to
                        // byte 1 and two bytes are erased.
                        const std::size_t from = Utf8::PreviousBoundary(text_, caret_);
                        text_.erase(from, caret_ - from);
                        caret_ = from;
                    }
                    break;
                case KeyCode::LeftArrow:
                    caret_ = Utf8::PreviousBoundary(text_, caret_);
                    break;
                case KeyCode::RightArrow:
                    caret_ = Utf8::NextBoundary(text_, caret_);
                    break;
                case KeyCode::UpArrow:
                    // With a single line, up and down have no line to go to and jump to the start
                    // and the end.
                    caret_ = 0;
                    break;
                case KeyCode::DownArrow:
                    caret_ = text_.size();
                    break;
                case KeyCode::Return:
                    onSubmit.Invoke();
                    break;
                default:
                    break;
            }
            break;
    }
    // Restarting the blink keeps the caret visible while the user types or moves it.
    blinkStart_ = Time::unscaledTime();
    Refresh();
}

void InputField::Update() {
    Input& input = World::Current().Get<Input>();
    // A press on the field takes the focus.
    for (const PointerEvent& p : input.PointerEvents())
        if (p.down && ScreenRect().Contains(p.position)) Focus();
    if (!IsFocused()) return;
    // Copied: a submit handler may hide the field (and so unfocus it) while the list is read.
    const std::vector<TextEvent> events = input.TextEvents();
    for (const TextEvent& e : events) {
        // Events left over after the field loses the focus are dropped.
        if (!IsFocused()) break;
        Apply(e);
    }
}

void InputField::LateUpdate() {
    Refresh();
}

void InputField::Refresh() {
    const bool focused = IsFocused();
    const std::string before = text_.substr(0, caret_);
    // The composition is only spliced into the label; text_ stays unchanged until a commit.
    if (textComponent) textComponent->SetText(before + composition_ + text_.substr(caret_));
    if (placeholder) placeholder->gameObject().SetActive(text_.empty() && composition_.empty());
    const int px = textComponent ? textComponent->fontSize() : 32;
    const float start = TextMetrics::Width(px, before);
    const std::size_t inComposition =
        Utf8::OffsetOfCodePoint(composition_, static_cast<std::size_t>(std::max(0, compositionCursor_)));
    // The caret stands inside the composition: with "ab" before it and the cursor at 1, it is
    // drawn after "ab" and the first composed code point.
    const float caretX = start + TextMetrics::Width(px, composition_.substr(0, inComposition));
    if (caret) {
        // Blinks on real time, twice a second, and shows solid right after each edit.
        const float since = Time::unscaledTime() - blinkStart_;
        // Lit for the first half of each second since the last edit: shown at 0.3, hidden at 0.7,
        // shown again at 1.2.
        const bool on = focused && std::fmod(std::max(0.0f, since), 1.0f) < 0.5f;
        caret->gameObject().SetActive(on);
        caret->transform().Rect().anchoredPosition.x = caretX;
    }
    if (underline) {
        underline->gameObject().SetActive(focused && !composition_.empty());
        underline->transform().Rect().anchoredPosition.x = start;
        underline->transform().Rect().sizeDelta.x = TextMetrics::Width(px, composition_);
    }
}

}  // namespace Engine
