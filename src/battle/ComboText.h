/*
 * Pairs a text label with an animation, both supplied through Reflect and driven together by
 * SetCombo.
 */
#pragma once
#include "platform/anim/Animation.h"
#include "platform/core/Component.h"
#include "platform/data/FieldVisitor.h"
#include "platform/render/Text.h"

namespace Game {

// The combo label.
class ComboText : public Engine::Component {
    AR_COMPONENT(ComboText)
  public:
    void Reflect(Engine::FieldVisitor& v) override {
        v.Field("m_ComboLabel", m_ComboLabel);
        v.Field("m_Animation", m_Animation);
    }
    // Zero changes the text alone, so a lost combo shows 0 without the animation.
    void SetCombo(int value);

  private:
    Engine::Ref<Engine::Text> m_ComboLabel;
    Engine::Ref<Engine::Animation> m_Animation;
};

}  // namespace Game
