#pragma once
#include "platform/core/Component.h"
#include "platform/data/FieldVisitor.h"

namespace Game {

// The look of a hit burst on the HUD: it swells and fades out once, right after it is spawned.
class BurstFade : public Engine::Component {
    AR_COMPONENT(BurstFade)
  public:
    float duration = 0.35f;
    float endScale = 1.7f;
    void Reflect(Engine::FieldVisitor& v) override {
        v.Field("duration", duration);
        v.Field("endScale", endScale);
    }

  protected:
    void Start() override;
};

}  // namespace Game
