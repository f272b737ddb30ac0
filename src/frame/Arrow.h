#pragma once
#include <functional>
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/data/FieldVisitor.h"
#include "platform/render/Image.h"
#include "platform/render/Text.h"
#include "platform/task/Task.h"

namespace Game {

// One command widget of the row: a plate (the widget's own image), the arrow glyph, the trick's
// countdown bar and a repetition count label.
class Arrow : public Engine::Component {
    AR_COMPONENT(Arrow)
  public:
    void Reflect(Engine::FieldVisitor& v) override;

    // Turns the glyph to (0, 0, angel) degrees.
    void SetAngel(float angel);
    void SetArrowColor(Engine::Color color);
    // Counts `time` seconds down on the time bar, then calls `action`; a widget cleared before
    // then never calls it.
    Engine::Task<> SetPlayTimeBar(float time, std::function<void()> action = {});
    // The count label: the first text label below the widget, hidden ones included.
    Engine::Text* CountLabel() const;
    // A small letter inside the plate naming its trick, for players who cannot tell the tints apart;
    // an empty text hides it.
    void SetMark(const std::string& text);
    Engine::Text* Mark() const { return mark.Get(); }
    Engine::Image& OwnImage() const;
    void RefreshGlyph();

  protected:
    void Awake() override;
    void LateUpdate() override;

  private:
    Engine::Ref<Engine::Image> arrowImage;
    Engine::Ref<Engine::Image> timeBar;
    Engine::Ref<Engine::Text> mark;
    Engine::Color tint_ = Engine::Color::White();
    // The plate, found once: every widget of the row asks for it every frame.
    mutable Engine::Ref<Engine::Image> own_;
};

}  // namespace Game
