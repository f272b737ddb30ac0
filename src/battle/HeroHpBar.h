#pragma once
#include <string>

#include "platform/core/Component.h"
#include "platform/data/FieldVisitor.h"
#include "platform/render/Image.h"
#include "platform/render/Text.h"

namespace Game {

// The character's hit points on the battle HUD: a bar and "HP 73/100", following every hit. A hit
// past death takes Hp below 0; the HUD shows 0.
class HeroHpBar : public Engine::Component {
    AR_COMPONENT(HeroHpBar)
  public:
    Engine::Ref<Engine::Image> Bar;
    Engine::Ref<Engine::Text> Label;

    void Reflect(Engine::FieldVisitor& v) override {
        v.Field("Bar", Bar);
        v.Field("Label", Label);
    }

    static std::string Caption(int hp, int maxHp);

  protected:
    void Start() override { LateUpdate(); }
    void LateUpdate() override;

  private:
    // The caption of the last counts seen: hit points change a few times a battle, frames are many.
    std::string caption_;
    int captionHp_ = 0, captionMaxHp_ = 0;
    bool captioned_ = false;
};

}  // namespace Game
