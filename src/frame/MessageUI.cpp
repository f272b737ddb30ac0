/*
 * Creates a label per notice and leaves its fade, rise and delayed destruction to run by
 * themselves.
 */
#include "frame/MessageUI.h"

#include "platform/core/World.h"
#include "platform/render/UiTweens.h"
#include "platform/tween/TransformTweens.h"

namespace Game {

void MessageUI::SpawnMessage(std::string message) {
    // Must copy the text before the move below hands the string to the label.
    spawned.push_back(message);
    Engine::Text* text = Engine::Instantiate(messagePrefab, &*messagePoint);
    text->SetText(std::move(message));
    Engine::DOFade(*text, 0, 3);
    Engine::Transform& t = text->transform();
    Engine::DOLocalMove(t, t.localPosition() + Engine::Vector3{0, 60, 0}, 3);
    Engine::Destroy(&text->gameObject(), 7);
}

void MessageUI::TestMessage() {
    SpawnMessage("Test");
}

}  // namespace Game
