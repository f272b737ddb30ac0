#pragma once
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/data/FieldVisitor.h"
#include "platform/render/SpriteRenderer.h"

namespace Game {

// Tints a set of sprites as one.
class SpriteGroup : public Engine::Component {
    AR_COMPONENT(SpriteGroup)
  public:
    Engine::PooledVector<Engine::Ref<Engine::SpriteRenderer>> spriteRenderers;  // copied with every enemy

    void Reflect(Engine::FieldVisitor& v) override { v.Field("spriteRenderers", spriteRenderers); }
    void SetColor(Engine::Color color) {
        for (auto& r : spriteRenderers)
            r->color = color;
    }
};

}  // namespace Game
