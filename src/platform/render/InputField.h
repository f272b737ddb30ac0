#pragma once
// InputField: one line of editable text over the platform's text input. A press on the field (or
// Focus()) gives it the keyboard focus: the platform's input method and, on a phone, the on-screen
// keyboard start, and every key goes to the field alone. Committed text is inserted at the caret; the
// input method's composition is shown in place at the caret, underlined, until it is committed. The
// caret moves and Backspace deletes by whole code points, so UTF-8 is never cut. Return runs
// onSubmit (not while composing: the input method owns Return and Backspace then).
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/data/EventList.h"
#include "platform/render/Image.h"
#include "platform/render/Text.h"

namespace Engine {

class FieldVisitor;
class Input;
struct TextEvent;

class InputField : public Component {
    AR_COMPONENT(InputField)
  public:
    void Reflect(FieldVisitor& v) override;

    // The label showing the text (MiddleLeft); the caret and the composition underline are images
    // anchored at that label's left edge, and the placeholder shows while the field is empty.
    Ref<Text> textComponent;
    Ref<Text> placeholder;
    Ref<Image> caret;
    Ref<Image> underline;
    // Longest text in code points; 0: no limit.
    int characterLimit = 0;
    EventList onSubmit;

    const std::string& text() const { return text_; }
    void SetText(std::string text);
    const std::string& composition() const { return composition_; }
    // The caret as a byte offset into text(), always on a code point boundary.
    std::size_t caretPosition() const { return caret_; }

    void Focus();
    void Unfocus();
    bool IsFocused() const;
    // The field that holds the keyboard focus, if any.
    static InputField* Focused();

    // Applies one frame's text events (the field does this itself each Update while focused).
    void Apply(const TextEvent& e);

  protected:
    void Update() override;
    void LateUpdate() override;
    void OnDisable() override { Unfocus(); }

  private:
    void Insert(const std::string& committed);
    void Refresh();
    Rect ScreenRect() const;

    std::string text_;
    std::string composition_;
    int compositionCursor_ = 0;
    std::size_t caret_ = 0;
    float blinkStart_ = 0;
};

}  // namespace Engine
