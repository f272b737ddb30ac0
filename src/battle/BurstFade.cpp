/*
 * Starts two tweens of equal length, growth by a factor of endScale and, where an Image exists, a
 * fade to zero.
 */
#include "battle/BurstFade.h"

#include "platform/core/GameObject.h"
#include "platform/render/Image.h"
#include "platform/render/UiTweens.h"
#include "platform/tween/TransformTweens.h"

namespace Game {

void BurstFade::Start() {
    Engine::DOScale(transform(), transform().localScale() * endScale, duration);
    if (auto* image = GetComponent<Engine::Image>()) Engine::DOFade(*image, 0.0f, duration);
}

}  // namespace Game
