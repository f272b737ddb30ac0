#include "platform/tween/TransformTweens.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/core/Random.h"
#include "platform/core/SmallPool.h"
#include "platform/core/StaticReset.h"
#include "platform/core/Transform.h"
#include "platform/tween/TweenManager.h"

namespace Engine {

namespace {

template <class V, class Set>
Tween Lerp(Object* target, V start, V end, float duration, Set set) {
    return TweenManager::Start<LerpDriver<V, Set>>(target, duration, start, end, std::move(set));
}

class RoundedIntDriver : public TweenDriver {
  public:
    RoundedIntDriver(int start, int end, std::function<void(int)> set)
        : start_(start), end_(end), set_(std::move(set)) {}
    void Apply(float progress) override {
        const float v = static_cast<float>(start_) + static_cast<float>(end_ - start_) * progress;
        set_(static_cast<int>(std::lround(v)));
    }
    void ApplyEnd() override { set_(end_); }

  private:
    int start_, end_;
    std::function<void(int)> set_;
};

// A precomputed path of offsets: out from the origin, bouncing, and back to the origin.
class ShakeDriver : public TweenDriver {
  public:
    ShakeDriver(Transform& t, PooledVector<Vector2> path, bool snapping)
        : t_(t), origin_(t.localPosition()), snapping_(snapping), path_(std::move(path)) {}
    void Apply(float progress) override {
        const float segments = static_cast<float>(path_.size() - 1);
        const float s = std::clamp(progress, 0.0f, 1.0f) * segments;
        const auto i = std::min(static_cast<std::size_t>(s), path_.size() - 2);
        Vector2 offset = Vector2::Lerp(path_[i], path_[i + 1], s - static_cast<float>(i));
        if (snapping_) offset = {std::round(offset.x), std::round(offset.y)};
        t_.SetLocalPosition({origin_.x + offset.x, origin_.y + offset.y, origin_.z});
    }
    void ApplyEnd() override { t_.SetLocalPosition(origin_); }

  private:
    Transform& t_;
    Vector3 origin_;
    bool snapping_;  // beside origin_, so the driver fits in its tween
    PooledVector<Vector2> path_;
};

// The arrow row moves and resizes every widget at once: one tween for both instead of two.
class AnchorScaleDriver : public TweenDriver {
  public:
    AnchorScaleDriver(Transform& t, Vector2 endPosition, Vector3 endScale)
        : t_(t),
          startPosition_(t.anchoredPosition()),
          endPosition_(endPosition),
          startScale_(t.localScale()),
          endScale_(endScale) {}
    // The same sums as the two LerpDrivers, in their order.
    void Apply(float progress) override {
        t_.SetAnchoredPosition(startPosition_ + (endPosition_ - startPosition_) * progress);
        t_.SetLocalScale(startScale_ + (endScale_ - startScale_) * progress);
    }
    void ApplyEnd() override {
        t_.SetAnchoredPosition(endPosition_);
        t_.SetLocalScale(endScale_);
    }

  private:
    Transform& t_;
    Vector2 startPosition_, endPosition_;
    Vector3 startScale_, endScale_;
};

// Shakes start with most hits: their driver lives in the tween.
static_assert(sizeof(ShakeDriver) <= TweenCore::kDriverBytes);
static_assert(sizeof(RoundedIntDriver) <= TweenCore::kDriverBytes);
static_assert(sizeof(AnchorScaleDriver) <= TweenCore::kDriverBytes);

}  // namespace

Tween DOMove(Transform& t, Vector3 end, float duration) {
    return Lerp(&t, t.position(), end, duration, [p = &t](Vector3 v) { p->SetPosition(v); });
}

Tween DOLocalMove(Transform& t, Vector3 end, float duration) {
    return Lerp(&t, t.localPosition(), end, duration, [p = &t](Vector3 v) { p->SetLocalPosition(v); });
}

Tween DOScale(Transform& t, Vector3 end, float duration) {
    return Lerp(&t, t.localScale(), end, duration, [p = &t](Vector3 v) { p->SetLocalScale(v); });
}

Tween DOScale(Transform& t, float end, float duration) {
    return DOScale(t, Vector3{end, end, end}, duration);
}

Tween DOAnchorPos(Transform& t, Vector2 end, float duration) {
    return Lerp(&t, t.anchoredPosition(), end, duration, [p = &t](Vector2 v) { p->SetAnchoredPosition(v); });
}

Tween DOAnchorPosAndScale(Transform& t, Vector2 endPosition, Vector3 endScale, float duration) {
    return TweenManager::Start<AnchorScaleDriver>(&t, duration, t, endPosition, endScale);
}

namespace {
bool g_screenShake = true;
const StaticReset resetScreenShake{ResetScope::Process, [] { g_screenShake = true; }};
}  // namespace

// The main camera (tagged "MainCamera") or an object under it.
bool MovesTheScreen(const Transform& t) {
    for (const Transform* p = &t; p; p = p->parent())
        if (p->gameObject().CompareTag("MainCamera")) return true;
    return false;
}

void SetScreenShakeEnabled(bool on) {
    g_screenShake = on;
}
bool ScreenShakeEnabled() {
    return g_screenShake;
}

Tween DOShakePosition(Transform& t, float duration, float strength, int vibrato, float randomness,
                      bool snapping, bool fadeOut) {
    // A shake of the camera moves the whole screen: the player may turn those off. The random draws
    // stay the same, so the rest of the game's random sequence does not change with the setting.
    if (!g_screenShake && MovesTheScreen(t)) strength = 0;
    randomness = std::clamp(randomness, 0.0f, 180.0f);
    const int shakes = std::max(2, static_cast<int>(static_cast<float>(vibrato) * duration));
    PooledVector<Vector2> path;
    path.reserve(static_cast<std::size_t>(shakes) + 2);
    path.push_back({0, 0});
    float angle = Random::Range(0.0f, 360.0f);
    for (int i = 0; i < shakes; ++i) {
        const float s =
            fadeOut ? strength * (1.0f - static_cast<float>(i) / static_cast<float>(shakes)) : strength;
        const float r = angle * Mathf::Deg2Rad;
        path.push_back({std::cos(r) * s, std::sin(r) * s});
        // Mostly back the other way, so the object trembles around its place instead of drifting.
        angle += 180.0f + Random::Range(-randomness, randomness);
    }
    path.push_back({0, 0});
    return TweenManager::Start<ShakeDriver>(&t, duration, t, std::move(path), snapping).SetEase(Ease::Linear);
}

Tween DOTweenTo(Object* target, std::function<float()> getter, std::function<void(float)> setter, float end,
                float duration) {
    if (!getter || !setter) throw std::invalid_argument("DOTweenTo needs a getter and a setter");
    return Lerp(target, getter(), end, duration, std::move(setter));
}

Tween DOTweenTo(Object* target, std::function<int()> getter, std::function<void(int)> setter, int end,
                float duration) {
    if (!getter || !setter) throw std::invalid_argument("DOTweenTo needs a getter and a setter");
    return TweenManager::Start<RoundedIntDriver>(target, duration, getter(), end, std::move(setter));
}

}  // namespace Engine
