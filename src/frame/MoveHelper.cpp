#include "frame/MoveHelper.h"

#include <cmath>
#include <memory>

#include "platform/task/Awaitables.h"
#include "platform/tween/TransformTweens.h"

namespace Game {

namespace {

// Turns `t` so that its up axis points along `dir` (rotation about z only). A direction of no length
// leaves the turn at rest (rotation 0), as setting a zero up axis does.
void SetUp(Engine::Transform& t, Engine::Vector3 dir) {
    const float worldDegrees =
        (dir.x == 0 && dir.y == 0) ? 0.0f : std::atan2(-dir.x, dir.y) * Engine::Mathf::Rad2Deg;
    const float parentDegrees = t.parent() ? t.parent()->eulerZ() : 0.0f;
    t.SetLocalEulerZ(worldDegrees - parentDegrees);
}

}  // namespace

Engine::Vector3 MoveHelper::GetBezierPoint(float t, Engine::Vector3 start, Engine::Vector3 center,
                                           Engine::Vector3 end) {
    const float u = 1 - t;
    const float a = u * u, b = 2 * t * u, c = t * t;
    return {a * start.x + b * center.x + c * end.x, a * start.y + b * center.y + c * end.y,
            a * start.z + b * center.z + c * end.z};
}

Engine::Task<> MoveHelper::StarMoveBezierPoiot(Engine::GameObject& moveTarget,
                                               Engine::GameObject& moveToTarget, float moveSpeed,
                                               float misOffsety, std::function<void()> OnComplete) {
    // Weak holds before the first wait: the references are not safe to use after it.
    const Engine::Ref<Engine::GameObject> flyer(&moveTarget);
    const Engine::Ref<Engine::GameObject> goal(&moveToTarget);
    co_await Engine::NextFrame();
    if (!flyer || !goal) co_return;

    const Engine::Vector3 start = flyer->transform().position();
    const Engine::Vector3 end = goal->transform().position();
    Engine::Vector3 center = (start + end) / 2;
    center.y += misOffsety;

    const auto& curves = animationCurves();
    if (curves.empty())
        throw Engine::SceneFault("MoveHelper._animationCurves is empty: a flight eases by its element 0");
    auto t = std::make_shared<float>(0.0f);
    Engine::Transform* flying = &flyer->transform();
    Engine::DOTweenTo(
        flying, [t] { return *t; }, [t](float v) { *t = v; }, 1.0f, moveSpeed)
        .SetEase(curves.front())
        .OnUpdate([t, flyer, goal, start, center, end] {
            // The tween ends quietly once the flyer is gone, so it is alive here.
            Engine::Transform& tr = flyer->transform();
            const Engine::Vector3 p = GetBezierPoint(*t, start, center, end);
            tr.SetPosition({p.x, p.y, 0});
            // A target that is gone keeps the last facing.
            if (!goal) return;
            const Engine::Vector3 d = tr.position() - goal->transform().position();
            const float length = d.Magnitude();
            SetUp(tr, length > 1e-5f ? -d / length : Engine::Vector3{});
        })
        .OnComplete([OnComplete] {
            if (OnComplete) OnComplete();
        });
}

}  // namespace Game
