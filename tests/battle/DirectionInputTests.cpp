// The four sources of direction commands, each judged against the front of the row.
#include <gtest/gtest.h>

#include "harness/TestGame.h"

using Engine::KeyCode;
using Engine::Vector2;
using Game::HitManager;
using Harness::TestGame;

namespace {

// Makes the front expect `symbol` and reports whether the next entry matched it.
struct Probe {
    TestGame& g;
    int combo = 0;
    std::string front;
    explicit Probe(TestGame& game, const std::string& symbol) : g(game) {
        g.Slot(1).ArrowDriect = symbol;
        front = symbol;
        combo = HitManager::Combo;
    }
    // "match", "mismatch" or "none".
    std::string Outcome() const {
        if (g.Slot(1).ArrowDriect == front && HitManager::Combo == combo) return "none";
        return HitManager::Combo > combo ? "match" : "mismatch";
    }
};

}  // namespace

TEST(DirectionInput, SwipeTable) {
    struct Case {
        Vector2 d;
        const char* symbol;  // the only symbol this swipe enters; nullptr for no command
    };
    const Case cases[] = {
        {{100, 99}, "⇨"}, {{99, 100}, "⇧"},      {{-100, 99}, "⇦"}, {{99, -100}, "⇩"},
        {{1, 0}, "⇨"},    {{100, 100}, nullptr}, {{0, 0}, nullptr},
    };
    for (bool touch : {false, true}) {
        for (const Case& c : cases) {
            TestGame g;
            // The front expects the swipe's symbol (or something a no-op cannot change).
            Probe p(g, c.symbol ? c.symbol : "⇧");
            const Vector2 from{700, 600};
            if (touch)
                g.TouchSwipe(from, from + c.d);
            else
                g.Swipe(from, from + c.d);
            EXPECT_EQ(p.Outcome(), c.symbol ? "match" : "none")
                << (touch ? "touch " : "mouse ") << c.d.x << "," << c.d.y;
        }
    }
}

TEST(DirectionInput, KeysInOneFrameAreJudgedInOrderWAsD) {
    TestGame g;
    g.Slot(1).ArrowDriect = "⇧";
    g.Slot(2).ArrowDriect = "⇨";
    g.input().QueueKey(KeyCode::D, true);
    g.input().QueueKey(KeyCode::W, true);
    g.RunFrames(1);
    EXPECT_EQ(HitManager::Combo, 2);  // ⇧ first (W), then ⇨ (D) against the new front
}

TEST(DirectionInput, TwoFingersGiveNoCommandUntilOneIsLifted) {
    TestGame g;
    Probe p(g, "⇨");
    g.input().QueueTouch(0, {500, 500}, Engine::TouchPhase::Began);
    g.input().QueueTouch(1, {900, 500}, Engine::TouchPhase::Began);
    g.RunFrames(1);
    g.input().QueueTouch(1, {1200, 500}, Engine::TouchPhase::Ended);
    g.RunFrames(1);
    EXPECT_EQ(p.Outcome(), "none");  // two touches were down in that frame
    // The remaining finger ends alone: judged against the last stored start (none stored, so the origin).
    g.Slot(1).ArrowDriect = "⇨";
    g.input().QueueTouch(0, {520, 510}, Engine::TouchPhase::Ended);
    g.RunFrames(1);
    EXPECT_EQ(HitManager::Combo, 1);  // (520, 510) from the zero start: right
}

TEST(DirectionInput, NothingIsReadOutsideTheBattlePhase) {
    TestGame g;
    Game::RunDemoV2::status = Game::Status::Run;
    const std::string front = g.Slot(1).ArrowDriect;
    g.PressKey(TestGame::KeyFor(front));
    g.Swipe({500, 500}, {700, 500});
    g.TouchSwipe({500, 500}, {500, 700});
    EXPECT_TRUE(g.Click("up"));
    EXPECT_EQ(HitManager::Combo, 0);
    EXPECT_EQ(g.Slot(1).ArrowDriect, front);
}

TEST(DirectionInput, ButtonsEnterTheirCommandAndNamesAreExact) {
    TestGame g;
    g.Slot(1).ArrowDriect = "⇩";
    ASSERT_TRUE(g.Click("down"));
    EXPECT_EQ(HitManager::Combo, 1);
    const std::string front = g.Slot(1).ArrowDriect;
    g.Battle().ButtonInput("Up");
    g.Battle().ButtonInput("up ");
    EXPECT_EQ(g.Slot(1).ArrowDriect, front);
    EXPECT_EQ(HitManager::Combo, 1);
}

TEST(DirectionInput, APressThatBeginsOnAButtonIsNotASwipe) {
    TestGame g;
    Engine::GameObject* up = Engine::GameObject::Find("up");
    ASSERT_NE(up, nullptr);
    const Vector2 centre = Vector2(up->transform().position());
    g.Slot(1).ArrowDriect = "⇧";
    g.Swipe(centre, centre + Vector2{1, 0});  // a tap that drifts one pixel to the right
    EXPECT_EQ(HitManager::Combo, 1);          // the button's "⇧" only, no "⇨" swipe after it
    EXPECT_NE(g.Slot(1).ArrowDriect, "");
}

TEST(DirectionInput, MouseSwipeIsOffOnAPhone) {
    auto options = Harness::HeadlessOptions();
    options.platform = Engine::PlatformKind::Phone;
    TestGame g(options);
    Probe p(g, "⇨");
    g.Swipe({500, 500}, {700, 500});
    EXPECT_EQ(p.Outcome(), "none");
}
