#pragma once
// The one conversion between world units and Box2D's metres. World units are metres already: the
// hero is 1.6 units tall and the run moves a few units per second, inside the 0.1-10 m range Box2D
// is tuned for. Every value that crosses into or out of Box2D goes through these.
#include "platform/core/Math.h"

namespace Engine::PhysicsUnits {

inline constexpr float kMetresPerUnit = 1.0f;

constexpr float ToMetres(float units) {
    return units * kMetresPerUnit;
}
constexpr float ToUnits(float metres) {
    return metres / kMetresPerUnit;
}
constexpr Vector2 ToMetres(Vector2 units) {
    return units * kMetresPerUnit;
}
constexpr Vector2 ToUnits(Vector2 metres) {
    return metres / kMetresPerUnit;
}
// Forces and impulses carry one length: kg*unit/s^2 -> kg*m/s^2.
constexpr Vector2 ForceToNewtons(Vector2 force) {
    return force * kMetresPerUnit;
}

}  // namespace Engine::PhysicsUnits
