#include "battle/WorldLabel.h"

#include "platform/core/GameObject.h"
#include "platform/render/Camera.h"

namespace Game {

void WorldLabel::LateUpdate() {
    const Engine::Camera* cam = Engine::Camera::Main();
    if (!cam) return;
    // A canvas element's world position is in reference pixels.
    const Engine::Vector2 at = cam->WorldToScreenPoint(anchor->position());
    transform().SetPosition({at.x, at.y, 0});
}

}  // namespace Game
