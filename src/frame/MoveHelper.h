#pragma once
// MoveHelper: flies an object along a quadratic Bezier arc to another object's position, turned
// toward it on the way. The component only supplies the ease curve (element 0); the flight is static.
#include <functional>
#include <vector>

#include "platform/core/AnimationCurve.h"
#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"
#include "platform/core/StaticReset.h"
#include "platform/data/FieldVisitor.h"
#include "platform/task/Task.h"

namespace Game {

class MoveHelper : public Engine::Component {
    AR_COMPONENT(MoveHelper)
  public:
    // The component that started last; never cleared (a destroyed one reads as none).
    static inline Engine::Ref<MoveHelper> instance{"MoveHelper.instance"};
    static inline Engine::StaticReset resetInstance{Engine::ResetScope::Process, [] { instance.Reset(); }};

    std::vector<Engine::AnimationCurve>& AnimationCurves() { return _animationCurves; }

    void Reflect(Engine::FieldVisitor& v) override { v.Field("_animationCurves", _animationCurves); }

    // (1 - t)^2 start + 2 t (1 - t) center + t^2 end, per component; t is not clamped.
    static Engine::Vector3 GetBezierPoint(float t, Engine::Vector3 start, Engine::Vector3 center,
                                          Engine::Vector3 end);

    // Launches one flight of `moveSpeed` seconds of game time from `moveTarget` to where `moveToTarget`
    // is one frame from now, the arc's control point lifted by `misOffsety`. The task completes when
    // the flight has been launched (the next frame), not when it lands; `OnComplete` (may be empty)
    // runs when it lands. A flying object that is destroyed ends its flight without `OnComplete`.
    static Engine::Task<> StarMoveBezierPoiot(Engine::GameObject& moveTarget,
                                              Engine::GameObject& moveToTarget, float moveSpeed,
                                              float misOffsety, std::function<void()> OnComplete);

  protected:
    void Start() override { instance = this; }

  private:
    static std::vector<Engine::AnimationCurve>& animationCurves() { return instance->_animationCurves; }

    std::vector<Engine::AnimationCurve> _animationCurves;
};

}  // namespace Game
