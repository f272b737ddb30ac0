#pragma once
// Tween factories for UI graphics (images and labels). Only the animated channel is written each
// update, so a colour set meanwhile by other code keeps its other channels.
#include "platform/core/Math.h"
#include "platform/tween/Tween.h"

namespace Engine {

class Graphic;
class Image;

// Alpha of an Image or a Text.
Tween DOFade(Graphic& g, float alpha, float duration);
Tween DOColor(Graphic& g, Color end, float duration);
Tween DOFillAmount(Image& image, float fill, float duration);

}  // namespace Engine
