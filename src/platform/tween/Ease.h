#pragma once
// Ease: the named easing curves of tweens. Each maps normalised time 0..1 to progress, with exactly 0
// at the start and exactly 1 at the end (Back and Elastic overshoot in between).
#include "platform/data/FieldVisitor.h"

namespace Engine {

enum class Ease {
    Linear,
    InSine,
    OutSine,
    InOutSine,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InQuart,
    OutQuart,
    InOutQuart,
    InQuint,
    OutQuint,
    InOutQuint,
    InExpo,
    OutExpo,
    InOutExpo,
    InCirc,
    OutCirc,
    InOutCirc,
    InBack,
    OutBack,
    InOutBack,
    InElastic,
    OutElastic,
    InOutElastic,
    InBounce,
    OutBounce,
    InOutBounce,
};

inline float EaseOutQuad(float t) {
    return t * (2 - t);
}
// Strictly inside 0..1.
float EaseInterior(Ease ease, float t);

// Progress at normalised time t (clamped to 0..1).
inline float EvaluateEase(Ease ease, float t) {
    // The ends are pinned so that a finished tween lands exactly on its end value.
    if (!(t > 0)) return 0;
    if (t >= 1) return 1;
    // The default ease of every tween that names none: no call for it.
    if (ease == Ease::OutQuad) return EaseOutQuad(t);
    return EaseInterior(ease, t);
}

}  // namespace Engine

// Scene files name eases the way the editor lists them.
AR_ENUM_NAMES(Engine::Ease, "Linear", "InSine", "OutSine", "InOutSine", "InQuad", "OutQuad", "InOutQuad",
              "InCubic", "OutCubic", "InOutCubic", "InQuart", "OutQuart", "InOutQuart", "InQuint", "OutQuint",
              "InOutQuint", "InExpo", "OutExpo", "InOutExpo", "InCirc", "OutCirc", "InOutCirc", "InBack",
              "OutBack", "InOutBack", "InElastic", "OutElastic", "InOutElastic", "InBounce", "OutBounce",
              "InOutBounce");
