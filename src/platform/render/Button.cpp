/*
 * Runs the click list when the button's state allows it, and picks the tint that DrawList
 * multiplies into the image's colour.
 */
#include "platform/render/Button.h"

#include "platform/data/FieldVisitor.h"

namespace Engine {

void Button::Reflect(FieldVisitor& v) {
    v.Field("onClick", onClick);
    v.Field("interactable", interactable);
    v.Field("pressedColor", pressedColor);
    v.Field("disabledColor", disabledColor);
}

bool Button::Click() {
    if (!interactable || !IsActiveAndEnabled() || IsDestroyRequested()) return false;
    onClick.Invoke();
    return true;
}

Color Button::Tint() const {
    // Tested before the press, so a button made non-interactable while held shows disabledColor.
    if (!interactable) return disabledColor;
    if (IsPressed()) return pressedColor;
    return Color::White();
}

}  // namespace Engine
