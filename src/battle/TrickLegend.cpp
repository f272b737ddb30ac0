/*
 * Watches the command row for trick states not met before and shows a card for each, one at a
 * time. Update ends an expired card, scans the row, records new tricks in seen_ and the
 * preferences, and queues them. Show then takes the oldest from the queue once no card is up.
 */
#include "battle/TrickLegend.h"

#include <algorithm>

#include "enemies/CommandRow.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/data/FieldVisitor.h"
#include "platform/storage/Preferences.h"

namespace Game {

namespace {
std::string Name(ArrowState s) {
    return std::string(Engine::EnumName(s));
}
}  // namespace

namespace {
struct TrickCard {
    ArrowState state;
    const char* title;
    const char* body;
};
// What each trick is called and what the player enters for it.
constexpr TrickCard kCards[] = {
    {ArrowState::Reverse, "R  反向 Reversed", "輸入相反的方向\nEnter the opposite direction"},
    {ArrowState::Barrage, "×3  連打 Barrage", "依數字連續輸入\nEnter it as many times as the count"},
    {ArrowState::Dispear, "V  消失 Vanished", "輸入後面那個箭頭\nEnter the arrow behind it"},
    {ArrowState::Swap, "S  交換 Swapped",
     "兩個箭頭互換了：輸入旁邊那個\nThe two are exchanged: enter its partner"},
};
const TrickCard* CardFor(ArrowState s) {
    for (const TrickCard& c : kCards)
        if (c.state == s) return &c;
    // A state without a card, such as None, gives null, which TitleFor and BodyFor turn into empty
    // text.
    return nullptr;
}
}  // namespace

const char* TrickLegend::TitleFor(ArrowState s) {
    const TrickCard* c = CardFor(s);
    return c ? c->title : "";
}

const char* TrickLegend::BodyFor(ArrowState s) {
    const TrickCard* c = CardFor(s);
    return c ? c->body : "";
}

bool TrickLegend::Seen(ArrowState s) const {
    // seen_ is a comma-separated list of names; looked up in place, as every frame asks.
    const std::string_view name = Engine::EnumName(s);
    std::string_view rest = seen_;
    for (;;) {
        const auto comma = rest.find(',');
        // Whole names are compared, so one that is part of another does not match. Without a
        // comma, substr takes the rest, which covers the last name and an empty list.
        if (rest.substr(0, comma) == name) return true;
        if (comma == std::string_view::npos) return false;
        rest.remove_prefix(comma + 1);
    }
}

void TrickLegend::Start() {
    // Without preferences the list starts empty and lasts as long as this component.
    if (Engine::Preferences::HasCurrent()) seen_ = Engine::Preferences::Current().GetString(SEENKEY);
    Card->SetActive(false);
}

void TrickLegend::Show(ArrowState s) {
    shown_ = s;
    left_ = showSeconds;
    Title->SetText(TitleFor(s));
    Body->SetText(BodyFor(s));
    Card->SetActive(true);
}

void TrickLegend::Update() {
    if (Showing()) {
        left_ -= Engine::Time::unscaledDeltaTime();
        if (left_ <= 0) Card->SetActive(false);
    }
    // The scan also runs while a card is up, so a trick that leaves the row before its turn is
    // still queued.
    if (CommandRow* row = CommandRow::hitManager.Get())
        for (const ArrowsData& slot : row->arrowsDatas) {
            const ArrowState s = slot.arrowState;
            // The list grows inside this loop, so two slots with the same new trick queue one
            // card.
            if (s == ArrowState::None || Seen(s)) continue;
            // Remembered at once, so a crash or a quit while the card is up does not show it again.
            seen_ += (seen_.empty() ? "" : ",") + Name(s);
            if (Engine::Preferences::HasCurrent()) Engine::Preferences::Current().SetString(SEENKEY, seen_);
            queue_.push_back(s);
        }
    // Tested again after the expiry above, so the next card can follow in the same frame.
    if (!Showing() && !queue_.empty()) {
        Show(queue_.front());
        queue_.pop_front();
    }
}

}  // namespace Game
