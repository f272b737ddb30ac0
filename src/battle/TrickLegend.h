#pragma once
#include <deque>
#include <string>

#include "frame/ArrowState.h"
#include "platform/core/Component.h"
#include "platform/data/FieldVisitor.h"
#include "platform/render/Text.h"

namespace Game {

// The first time each of the enemy's four tricks appears on the row, a small card names it and says
// what to enter. It never pauses the battle, delays it or takes input, and each trick's card is
// shown once: the tricks seen are kept in the preferences ("TrickLegendSeen").
class TrickLegend : public Engine::Component {
    AR_COMPONENT(TrickLegend)
  public:
    static constexpr const char* SEENKEY = "TrickLegendSeen";

    Engine::Ref<Engine::GameObject> Card;
    Engine::Ref<Engine::Text> Title;
    Engine::Ref<Engine::Text> Body;
    float showSeconds = 3.5f;  // real time, so a slow motion does not hold the card longer

    void Reflect(Engine::FieldVisitor& v) override {
        v.Field("Card", Card);
        v.Field("Title", Title);
        v.Field("Body", Body);
        v.Field("showSeconds", showSeconds);
    }

    bool Seen(ArrowState s) const;
    bool Showing() const { return Card && Card->activeSelf(); }
    ArrowState Shown() const { return shown_; }
    static const char* TitleFor(ArrowState s);
    static const char* BodyFor(ArrowState s);

  protected:
    void Start() override;
    void Update() override;

  private:
    void Show(ArrowState s);
    std::string seen_;
    std::deque<ArrowState> queue_;
    ArrowState shown_ = ArrowState::None;
    float left_ = 0;
};

}  // namespace Game
