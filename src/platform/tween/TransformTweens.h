#pragma once
// Tween factories for transforms and plain values. Start values are read when the tween is made; the
// tween's target is the transform (or the given object), so destroying it ends the tween quietly.
#include <functional>

#include "platform/core/Math.h"
#include "platform/tween/Tween.h"

namespace Engine {

class Object;
class Transform;

Tween DOMove(Transform& t, Vector3 end, float duration);
Tween DOLocalMove(Transform& t, Vector3 end, float duration);
Tween DOScale(Transform& t, Vector3 end, float duration);
Tween DOScale(Transform& t, float end, float duration);
// UI objects: the anchored position of the RectTransform data.
Tween DOAnchorPos(Transform& t, Vector2 end, float duration);
// DOAnchorPos and DOScale of the same duration started together, as one tween: each update sets the
// anchored position, then the scale, with the values the two would set.
Tween DOAnchorPosAndScale(Transform& t, Vector2 endPosition, Vector3 endScale, float duration);
// Shakes the local position (x and y) around where it is now and puts it back there at the end.
// `vibrato`: shakes per second; `randomness` (0..180 degrees): how far each shake's direction strays
// from straight back; `fadeOut`: the strength falls to 0 over the duration. Default ease: Linear.
// Screen shakes (shakes of a camera or an object under one) on or off; other objects shake either way.
void SetScreenShakeEnabled(bool on);
bool ScreenShakeEnabled();
Tween DOShakePosition(Transform& t, float duration, float strength, int vibrato = 10, float randomness = 90,
                      bool snapping = false, bool fadeOut = true);

// Generic value tweens; `target` may be null (the tween then belongs to nothing).
Tween DOTweenTo(Object* target, std::function<float()> getter, std::function<void(float)> setter, float end,
                float duration);
// The int version writes the rounded value.
Tween DOTweenTo(Object* target, std::function<int()> getter, std::function<void(int)> setter, int end,
                float duration);

}  // namespace Engine
