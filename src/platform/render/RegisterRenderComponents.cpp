/*
 * Enters the render and UI component types into a registry, one Register call per type. Text and
 * InputField each add a method under a string name.
 */
#include "platform/render/RegisterRenderComponents.h"

#include "platform/data/ComponentRegistry.h"
#include "platform/render/Button.h"
#include "platform/render/Camera.h"
#include "platform/render/Canvas.h"
#include "platform/render/Image.h"
#include "platform/render/InputField.h"
#include "platform/render/Parallax.h"
#include "platform/render/ScrollRect.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/Text.h"
#include "platform/render/VerticalLayoutGroup.h"

namespace Engine {

void RegisterRenderComponents(ComponentRegistry& registry) {
    registry.Register<Camera>();
    registry.Register<SpriteRenderer>();
    registry.Register<Canvas>();
    registry.Register<Image>();
    // The name is separate from the member pointer, so renaming the C++ method does not change the
    // name it is registered under.
    registry.Register<Text>().Method("SetText", &Text::SetText);
    registry.Register<Button>();
    registry.Register<InputField>().Method("Focus", &InputField::Focus);
    registry.Register<ScrollRect>();
    registry.Register<VerticalLayoutGroup>();
    registry.Register<Parallax>();
}

}  // namespace Engine
