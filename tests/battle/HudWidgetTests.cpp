// The battle HUD widgets: the trick countdown, the boss bar's lagging damage bar, the attack bar.
#include <gtest/gtest.h>

#include "battle/BossHpBar.h"
#include "battle/EnemyAtk_Bar.h"
#include "harness/TestGame.h"
#include "platform/core/Time.h"
#include "platform/render/Image.h"

using Game::HitManager;
using Harness::TestGame;

namespace {
// Both the parent and its direct child must exist in the scene under these names, as the result is
// used without a check.
Engine::Image& Fill(const char* parent, const char* name) {
    return *Engine::GameObject::Find(parent)
                ->transform()
                .Find(name)
                ->gameObject()
                .GetComponent<Engine::Image>();
}
Engine::Image& TimeBar(Game::Arrow& a) {
    // The countdown bar is the widget's image with a fill below the glyph.
    for (auto* img : a.gameObject().GetComponentsInChildren<Engine::Image>(true))
        if (img->gameObject().name() == "TimeBar") return *img;
    // Throwing makes a missing bar end the test with a clear message, since a reference has no
    // empty value to return.
    throw std::runtime_error("no TimeBar");
}
}  // namespace

TEST(Arrow, TimeBarClearedEarlyNeverCallsItsHandler) {
    TestGame g;
    int calls = 0;
    Engine::Ref<Game::Arrow> widget = g.Slot(2).ArrowObj;
    // The countdown would end at 5 s. The widget goes at 3 s and the test runs on to 6 s, so a
    // handler that outlived its widget would be caught.
    widget->SetPlayTimeBar(5, [&] { ++calls; }).Forget();
    g.RunSeconds(3);
    Engine::Destroy(&widget->gameObject());
    g.RunSeconds(3);
    EXPECT_EQ(calls, 0);
}

TEST(Arrow, TimeBarShowsEmptyForOneFrameThenCallsItsHandlerOnce) {
    TestGame g;
    int calls = 0;
    Game::Arrow& widget = *g.Slot(3).ArrowObj;
    widget.SetPlayTimeBar(0.5f, [&] { ++calls; }).Forget();
    Engine::Image& bar = TimeBar(widget);
    EXPECT_TRUE(bar.gameObject().activeSelf());
    int frames = 0;
    // The limit of 100 frames keeps the test from hanging if the bar never empties. The handler is
    // checked before each frame, so an early call shows up where it happens.
    while (bar.fillAmount() > 0 && frames < 100) {
        EXPECT_EQ(calls, 0);
        g.RunFrames(1);
        ++frames;
    }
    EXPECT_EQ(calls, 0);  // the empty bar's frame
    g.RunFrames(1);
    EXPECT_EQ(calls, 1);
    // Another second shows that the handler isn't called again while the bar stays empty.
    g.RunSeconds(1);
    EXPECT_EQ(calls, 1);
}

TEST(BossHpBar, DamageBarHoldsUntilHalfASecondAfterTheLastOfThreeHits) {
    TestGame g;
    g.RunFrames(1);
    Engine::Image& hp = Fill("BossHp", "HpBar");
    Engine::Image& damage = Fill("BossHp", "DamageBar");
    const float targets[] = {0.9f, 0.8f, 0.7f};
    for (float t : targets) {
        g.Battle().SetBossHp(t);
        g.RunSeconds(0.2);
        // t + 0.1 is the previous target, so the bar must already have dropped below it before the
        // next hit.
        EXPECT_LT(hp.fillAmount(), t + 0.1f - 1e-3f);  // the hit point bar steps down with each hit
        // The hits come 0.2 s apart and each restarts the half-second wait. Timed from the first
        // hit alone, the damage bar would have begun to fall before the 0.6 s mark.
        EXPECT_FLOAT_EQ(damage.fillAmount(), 1);
    }
    g.RunSeconds(0.25);  // 0.45 s after the third hit
    EXPECT_FLOAT_EQ(damage.fillAmount(), 1);
    g.RunSeconds(0.6);
    EXPECT_NEAR(hp.fillAmount(), 0.7f, 1e-4);
    EXPECT_NEAR(damage.fillAmount(), 0.7f, 1e-4);
}

TEST(EnemyAtk_Bar, ThreeQuartersFullAtSevenAndAHalfOfTen) {
    TestGame g;
    g.RunFrames(1);
    g.Battle().enemy->AtkTime = 10;
    // AtkTime and the due time must agree, since the bar shows the part of the interval that has
    // passed: with 2.5 s of 10 left it is 1 - 0.25 = 0.75.
    HitManager::EnemyAtk_Time = Engine::Time::time() + 10;
    g.RunSeconds(7.5);
    EXPECT_NEAR(Fill("EnemyAtkBar", "Fill").fillAmount(), 0.75f, 0.01f);
}
