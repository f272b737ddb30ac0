#pragma once
#include "platform/core/Component.h"
#include "platform/data/FieldVisitor.h"
#include "platform/render/Image.h"

namespace Game {

// The enemy's break gauge: the fill of `Bar` is the share of the gauge left.
class BreakBar : public Engine::Component {
    AR_COMPONENT(BreakBar)
  public:
    Engine::Ref<Engine::Image> Bar;

    void Reflect(Engine::FieldVisitor& v) override { v.Field("Bar", Bar); }
    void SetValue(float f) { Bar->SetFillAmount(f); }
};

}  // namespace Game
