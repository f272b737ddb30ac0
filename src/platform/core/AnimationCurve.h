#pragma once
// AnimationCurve: keyframes with tangents, evaluated as cubic Hermite segments (clamped at the ends).
#include <initializer_list>
#include <vector>

#include "platform/core/SmallPool.h"

namespace Engine {

struct Keyframe {
    float time = 0, value = 0, inTangent = 0, outTangent = 0;
};

class AnimationCurve {
  public:
    AnimationCurve() = default;
    explicit AnimationCurve(std::vector<Keyframe> keys);
    AnimationCurve(std::initializer_list<Keyframe> keys);
    // The default ease curve of editor fields: 0 to 1 over 0..1, smooth at both ends.
    static AnimationCurve EaseInOut(float t0 = 0, float v0 = 0, float t1 = 1, float v1 = 1);
    static AnimationCurve Linear(float t0 = 0, float v0 = 0, float t1 = 1, float v1 = 1);

    float Evaluate(float time) const;
    const PooledVector<Keyframe>& keys() const { return keys_; }
    PooledVector<Keyframe>& keys() { return keys_; }
    bool empty() const { return keys_.empty(); }

  private:
    void SortKeys();
    PooledVector<Keyframe> keys_;  // curves are copied with every prefab copy and tween
};

}  // namespace Engine
