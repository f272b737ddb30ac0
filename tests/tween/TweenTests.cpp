// Tweens on a real World, frame by frame: values, eases, callback order, destroyed targets, awaiting.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "harness/ServicedWorld.h"
#include "platform/core/AnimationCurve.h"
#include "platform/core/GameObject.h"
#include "platform/core/Random.h"
#include "platform/core/Time.h"
#include "platform/core/World.h"
#include "platform/render/Image.h"
#include "platform/render/Text.h"
#include "platform/render/UiTweens.h"
#include "platform/task/Task.h"
#include "platform/task/TaskScheduler.h"
#include "platform/tween/Ease.h"
#include "platform/tween/TransformTweens.h"
#include "platform/tween/TweenCore.h"
#include "platform/tween/TweenManager.h"

namespace {

using namespace Engine;

// Sixty of these steps make up one second, so a tween of duration 1 is half done after Frames(30).
// Durations elsewhere are given as multiples of this step to fix the update in which a tween ends.
constexpr double kFrame = 1.0 / 60.0;

// GoogleTest builds a new fixture for each test, so every test starts with its own world and an
// empty tween list.
class TweenTest : public ::testing::Test {
  protected:
    // The build list and the loader have to be in place before scene 0 is loaded by index. The
    // loader does nothing, so the scene holds just the objects a test creates.
    TweenTest() {
        world.logEcho = false;
        world.SetBuildList({"test"});
        world.SetSceneLoader([](Scene&, const std::string&) {});
        world.LoadSceneNow(0);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            world.Frame(kFrame);
    }
    // The reference is to a transform owned by the world, so it must not be used once a test has
    // destroyed the object.
    Transform& NewTransform(const char* name = "obj") { return world.CreateObject(name)->transform(); }

    Harness::ServicedWorld world;
};

TEST(EaseTest, EndsAreExactAndCurvesHaveTheirShape) {
    // The loop casts integers back to Ease, so it relies on the enumerators being consecutive and
    // on InOutBounce being the last. An ease added after it would not be checked here.
    for (int e = static_cast<int>(Ease::Linear); e <= static_cast<int>(Ease::InOutBounce); ++e) {
        EXPECT_EQ(EvaluateEase(static_cast<Ease>(e), 0), 0.0f) << EnumName(static_cast<Ease>(e));
        EXPECT_EQ(EvaluateEase(static_cast<Ease>(e), 1), 1.0f) << EnumName(static_cast<Ease>(e));
        EXPECT_EQ(EvaluateEase(static_cast<Ease>(e), 1.5f), 1.0f) << "clamped past the end";
    }
    struct Case {
        Ease ease;
        float t, expected;
    };
    // Expected values follow the usual formulas. InOutQuad is 2t^2 in its first half, 2 * 0.0625 =
    // 0.125, and mirrored in the second, 1 - 0.125 = 0.875. OutBack gives more than 1 at the
    // middle, so an eased value may overshoot the range 0 to 1 before it ends.
    const Case cases[] = {
        {Ease::Linear, 0.3f, 0.3f},         {Ease::InQuad, 0.5f, 0.25f},
        {Ease::OutQuad, 0.5f, 0.75f},       {Ease::InOutQuad, 0.25f, 0.125f},
        {Ease::InOutQuad, 0.75f, 0.875f},   {Ease::InCubic, 0.5f, 0.125f},
        {Ease::OutCubic, 0.5f, 0.875f},     {Ease::InOutCubic, 0.25f, 0.0625f},
        {Ease::InSine, 0.5f, 0.2928932f},   {Ease::OutSine, 0.5f, 0.7071068f},
        {Ease::InOutSine, 0.5f, 0.5f},      {Ease::OutBack, 0.5f, 1.0876975f},
        {Ease::OutBounce, 0.5f, 0.765625f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(EvaluateEase(c.ease, c.t), c.expected, 1e-5f) << EnumName(c.ease);
}

TEST_F(TweenTest, FactoriesGoFromTheStartCapturedAtCreationToTheExactEnd) {
    float value = 2;
    int count = 0;
    // Each row starts a tween with make and samples it with read, which widens the result to a
    // Vector3 so that one loop can check scalars, 2D and 3D values alike. half is the value after
    // half the duration with a linear ease.
    struct Case {
        const char* name;
        std::function<Tween(Transform&)> make;
        std::function<Vector3(Transform&)> read;
        Vector3 half, end;
    };
    // The rows rest on the defaults of a new object, position 0 and scale 1: a scale going to 3
    // passes 2 halfway. The two DOTweenTo rows capture value and count by reference, so their
    // halves follow from the starting numbers above, 2 and 0.
    const Case cases[] = {
        {"DOMove",
         [](Transform& t) {
             return DOMove(t, {10, -4, 0}, 1);
         },
         [](Transform& t) { return t.position(); },
         {5, -2, 0},
         {10, -4, 0}},
        {"DOLocalMove",
         [](Transform& t) {
             return DOLocalMove(t, {0, 8, 2}, 1);
         },
         [](Transform& t) { return t.localPosition(); },
         {0, 4, 1},
         {0, 8, 2}},
        {"DOScale",
         [](Transform& t) {
             return DOScale(t, Vector3{3, 1, 1}, 1);
         },
         [](Transform& t) { return t.localScale(); },
         {2, 1, 1},
         {3, 1, 1}},
        {"DOScale uniform",
         [](Transform& t) { return DOScale(t, 0.0f, 1); },
         [](Transform& t) { return t.localScale(); },
         {0.5f, 0.5f, 0.5f},
         {0, 0, 0}},
        {"DOAnchorPos",
         [](Transform& t) {
             t.MakeRect();
             return DOAnchorPos(t, {100, 50}, 1);
         },
         [](Transform& t) { return Vector3(t.anchoredPosition()); },
         {50, 25, 0},
         {100, 50, 0}},
        {"DOTweenTo float",
         [&](Transform& t) {
             return DOTweenTo(
                 &t, [&] { return value; }, [&](float v) { value = v; }, 4.0f, 1);
         },
         [&](Transform&) {
             return Vector3{value, 0, 0};
         },
         {3, 0, 0},
         {4, 0, 0}},
        {"DOTweenTo int",
         [&](Transform& t) {
             return DOTweenTo(
                 &t, [&] { return count; }, [&](int v) { count = v; }, 7, 1);
         },
         [&](Transform&) {
             return Vector3{static_cast<float>(count), 0, 0};
         },
         {4, 0, 0},
         {7, 0, 0}},  // 3.5 rounds up
    };
    for (const Case& c : cases) {
        Transform& t = NewTransform(c.name);
        // The ease is replaced before the first update. With the default OutQuad the halfway point
        // would be 0.75 of the way and the table would not match.
        Tween tween = c.make(t).SetEase(Ease::Linear);
        EXPECT_TRUE(tween.IsActive());
        Frames(30);
        const Vector3 half = c.read(t);
        EXPECT_NEAR(half.x, c.half.x, 1e-3f) << c.name;
        EXPECT_NEAR(half.y, c.half.y, 1e-3f) << c.name;
        EXPECT_NEAR(half.z, c.half.z, 1e-3f) << c.name;
        // One frame more than the remaining half, because sixty additions of 1/60 may land just
        // short of 1. The end is then compared exactly, since ending writes the end value itself
        // and not an interpolated one.
        Frames(31);
        EXPECT_EQ(c.read(t), c.end) << c.name;
        EXPECT_FALSE(tween.IsActive()) << c.name;
    }

    // The start is read at creation: a later change before the first update does not move it.
    Transform& t = NewTransform();
    Tween tween = DOLocalMove(t, {10, 0, 0}, 1);  // default ease: OutQuad
    // OutQuad at 0.5 is 0.75, so from the captured start 0 the tween is at 7.5. Had it started
    // from this 100, it would be at 100 - 90 * 0.75 = 32.5.
    t.SetLocalPosition({100, 0, 0});
    Frames(30);
    EXPECT_NEAR(t.localPosition().x, 7.5f, 1e-3f);
}

// The row's combined tween must leave every frame exactly what the pair would: a float apart would
// move the arrows' pixels.
TEST_F(TweenTest, AnchorPosAndScaleTogetherMatchThePairBitForBit) {
    Transform& pair = NewTransform("pair");
    Transform& one = NewTransform("one");
    // Both objects get the same uneven start values, so that a different order of arithmetic in
    // the combined tween would show up as a rounding difference.
    for (Transform* t : {&pair, &one}) {
        t->MakeRect();
        t->SetAnchoredPosition({-37.3f, 12.9f});
        t->SetLocalScale({0.83f, 0.61f, 1});
    }
    const Vector2 toPosition{211.7f, -3.1f};
    const Vector3 toScale{1.27f, 0.9f, 1};
    DOAnchorPos(pair, toPosition, 0.5f);
    DOScale(pair, toScale, 0.5f);
    const Tween combined = DOAnchorPosAndScale(one, toPosition, toScale, 0.5f);  // default ease
    // Half a second is 30 frames. The two extra ones bring the write of the end value into the
    // comparison as well.
    for (int frame = 0; frame < 32; ++frame) {
        // One call advances all three tweens, so both objects are compared at the same elapsed
        // time.
        Frames(1);
        ASSERT_EQ(one.anchoredPosition(), pair.anchoredPosition()) << "frame " << frame;
        ASSERT_EQ(one.localScale(), pair.localScale()) << "frame " << frame;
    }
    EXPECT_EQ(one.anchoredPosition(), toPosition);
    EXPECT_EQ(one.localScale(), toScale);
    EXPECT_FALSE(combined.IsActive());
}

TEST_F(TweenTest, CallbacksComeInOrderForEachWayOfEnding) {
    enum class End { Natural, KillComplete, KillStop };
    struct Case {
        End end;
        std::string events;  // U update, C complete, K kill
        // A negative value means the tween must stay at the position sampled after the first
        // frame.
        float value;
    };
    const Case cases[] = {
        {End::Natural, "UUCK", 10},  // the end value, OnUpdate, OnComplete, OnKill
        {End::KillComplete, "UCK", 10},
        {End::KillStop, "UK", -1},  // stays where it was
    };
    for (const Case& c : cases) {
        float value = 0;
        std::string events;
        // The lambdas capture tween by reference inside its own initialiser. That works because
        // they first run in Frames, after the assignment is done. The duration is one and a half
        // frames: the first update reaches 10 * 2/3, about 6.67, and the second one ends the
        // tween.
        Tween tween = DOTweenTo(
                          nullptr, [&] { return value; }, [&](float v) { value = v; }, 10.0f, 0.025f)
                          .SetEase(Ease::Linear)
                          .OnUpdate([&] { events += 'U'; })
                          .OnComplete([&] {
                              // By the time OnComplete runs the tween already counts as ended and
                              // the end value is written, so a handler may read the result or
                              // start a successor.
                              EXPECT_FALSE(tween.IsActive());
                              EXPECT_EQ(value, 10.0f);
                              events += 'C';
                          })
                          .OnKill([&] { events += 'K'; });
        Frames(1);
        const float mid = value;
        EXPECT_GT(mid, 0.0f);
        EXPECT_LT(mid, 10.0f);
        // Completing by hand goes straight to OnComplete and OnKill without another OnUpdate,
        // hence one U in that row against two for the natural end.
        if (c.end == End::KillComplete) tween.Kill(true);
        if (c.end == End::KillStop) tween.Kill(false);
        Frames(2);
        tween.Kill(true);  // inactive by now: nothing happens
        EXPECT_EQ(events, c.events);
        EXPECT_EQ(value, c.value < 0 ? mid : c.value);
        EXPECT_FALSE(tween.IsActive());
    }
    // A default-constructed handle refers to no tween. Kill and the chained setters must do
    // nothing on it, and the FAIL handler shows that a callback given to it is dropped.
    Tween none;
    EXPECT_TRUE(none.IsNone());
    EXPECT_FALSE(none.IsActive());
    none.Kill(true);
    none.SetEase(Ease::InQuad).OnComplete([] { FAIL(); });
}

TEST_F(TweenTest, CallbacksMayKillAndCreateTweens) {
    float a = 0, b = 0;
    int kills = 0;
    Tween second;
    // The kill runs OnKill at once, nested inside OnUpdate, and that handler clears first. The
    // test's own handle is gone while the update of that tween is still on the stack, so the pass
    // must not depend on it.
    Tween first = DOTweenTo(
                      nullptr, [&] { return a; }, [&](float v) { a = v; }, 1.0f, 1)
                      .OnUpdate([&] {
                          first.Kill();  // kills itself mid-update
                          // Starting a tween here adds to the manager's list while the pass is
                          // walking it.
                          second = DOTweenTo(
                              nullptr, [&] { return b; }, [&](float v) { b = v; }, 5.0f, 0);
                      })
                      .OnKill([&] {
                          ++kills;
                          first = {};  // the "running" field pattern: reset from its own end handler
                      });
    Frames(1);
    EXPECT_EQ(kills, 1);
    EXPECT_TRUE(first.IsNone());
    // Even with duration 0 the new tween does no work at creation: it stays active and b keeps its
    // old value until the next pass.
    EXPECT_TRUE(second.IsActive());  // created during the update: advances from the next one
    EXPECT_EQ(b, 0.0f);
    Frames(1);
    EXPECT_EQ(b, 5.0f);  // duration 0 completes at its first update
    EXPECT_FALSE(second.IsActive());
    EXPECT_EQ(world.Get<Engine::TweenManager>().ActiveCount(), 0u);
}

TEST_F(TweenTest, AnEndedTweenLeavesTheListWhileTheOthersAroundItRunOn) {
    // The manager's list lets go of a tween after the pass in which it ended, whoever ended it and
    // wherever it sits; the running tweens before and after it keep advancing. A target destroyed
    // from a callback after its tween's turn is found at the next pass.
    enum class Way {
        OwnEnd,
        KilledByALaterCallback,
        KilledByAnEarlierCallback,
        KilledBetweenPasses,
        TargetDestroyedLaterInThePass
    };
    struct Case {
        Way way;
        // For example, OwnEnd lasts 2.5 frames and so ends in the third pass, while the later
        // callback fires on completing 1.5 frames, in the second. A target destroyed after its
        // tween's turn in pass one is noticed in pass two.
        int frames;  // until the list has let go
    };
    for (const Case c :
         {Case{Way::OwnEnd, 3}, Case{Way::KilledByALaterCallback, 2}, Case{Way::KilledByAnEarlierCallback, 1},
          Case{Way::KilledBetweenPasses, 2}, Case{Way::TargetDestroyedLaterInThePass, 2}}) {
        // Twenty frames keep the surrounding tweens running well past the moment the watched one
        // leaves.
        const float slow = 20 * static_cast<float>(kFrame);
        std::vector<Transform*> running;
        // Each call adds a bystander whose end position is its number, 1, 2 or 3, so the final
        // check can tell whether one was skipped or mixed up with another.
        auto run = [&] {
            running.push_back(&NewTransform());
            return DOLocalMove(*running.back(), {static_cast<float>(running.size()), 0, 0}, slow);
        };
        Tween watched;
        Transform& target = NewTransform("watched");
        // The order of creation is the order of the pass, and the cases depend on it: this
        // bystander comes before the watched tween, and the tween with the killing callbacks comes
        // after it. The handler runs on each update, so repeated kills of an ended tween must be
        // harmless.
        run().OnUpdate([&] {
            if (c.way == Way::KilledByAnEarlierCallback) watched.Kill();
        });
        watched =
            DOLocalMove(target, {9, 0, 0}, c.way == Way::OwnEnd ? 2.5f * static_cast<float>(kFrame) : slow);
        run();
        DOTweenTo(
            nullptr, [] { return 0.0f; }, [](float) {}, 1.0f, 1.5f * static_cast<float>(kFrame))
            .OnComplete([&] {
                if (c.way == Way::KilledByALaterCallback) watched.Kill();
            })
            .OnUpdate([&] {
                // The IsActive test limits the destroy to one call. After it the watched tween is
                // inactive, and target must not be touched again.
                if (c.way == Way::TargetDestroyedLaterInThePass && watched.IsActive())
                    world.DestroyImmediate(&target.gameObject());
            });
        run();
        // A weak pointer sees the tween without keeping it alive. Once the test drops its own
        // handle, an expired pointer proves that the list has let go too.
        const std::weak_ptr<TweenCore> watch = watched.Core();
        Frames(1);
        if (c.way == Way::KilledBetweenPasses) watched.Kill();
        // This is zero further frames for the kill by an earlier callback, since that tween must
        // already be gone after the first pass.
        Frames(c.frames - 1);
        EXPECT_FALSE(watched.IsActive()) << static_cast<int>(c.way);
        watched = {};
        EXPECT_TRUE(watch.expired()) << static_cast<int>(c.way);
        Frames(20);
        for (std::size_t i = 0; i < running.size(); ++i)
            EXPECT_EQ(running[i]->localPosition().x, static_cast<float>(i + 1)) << static_cast<int>(c.way);
        // An empty list here also means that no handler holding references to this iteration's
        // locals survives into the next.
        EXPECT_EQ(world.Get<Engine::TweenManager>().ActiveCount(), 0u);
    }
}

TEST_F(TweenTest, TweensEndingTogetherLeaveAndTheOnesBetweenThemKeepTheirPlaces) {
    // Ends in the same pass at scattered places, once alone and once with an unplaced kill beside them.
    for (const bool alsoKilledByACallback : {false, true}) {
        // The short tweens end in the second pass, half a frame clear of a boundary where rounding
        // could shift them. The long ones last into the sixth.
        const float shortTime = 1.5f * static_cast<float>(kFrame), longTime = 6 * static_cast<float>(kFrame);
        // The pattern puts ends at the front, at the back, next to each other and alone between
        // running tweens, so that closing the gaps is tried in each position.
        const bool ends[] = {true, false, true, true, false, false, true, false, true};
        std::vector<Transform*> ts;
        std::vector<std::weak_ptr<TweenCore>> watch;
        Tween victim;
        for (std::size_t i = 0; i < std::size(ends); ++i) {
            ts.push_back(&NewTransform());
            Tween t =
                DOLocalMove(*ts.back(), {static_cast<float>(i + 1), 0, 0}, ends[i] ? shortTime : longTime);
            // Index 4 would otherwise run on. When killed, it is killed from index 7, after its
            // own turn in that pass has gone by.
            if (i == 4) victim = t;
            if (i == 7 && alsoKilledByACallback)
                t.OnUpdate([&, updates = 0]() mutable {
                    if (++updates == 2) victim.Kill();  // in the pass where the others end
                });
            // The local handle goes out of scope with each turn of the loop, so apart from victim
            // just the manager's list keeps these tweens alive.
            watch.push_back(t.Core());
        }
        Frames(2);
        for (std::size_t i = 0; i < std::size(ends); ++i) {
            // The test still holds index 4 through victim, so its pointer cannot expire yet. It is
            // checked separately below once that handle is cleared.
            if (i == 4) continue;
            EXPECT_EQ(watch[i].expired(), ends[i]) << i;
        }
        EXPECT_EQ(victim.IsActive(), !alsoKilledByACallback);
        victim = {};  // the list alone holds it now, unless it left
        EXPECT_EQ(watch[4].expired(), alsoKilledByACallback);
        Frames(6);
        for (std::size_t i = 0; i < std::size(ends); ++i) {
            // The killed victim stopped partway and has no end position to compare.
            if (alsoKilledByACallback && i == 4) continue;
            EXPECT_EQ(ts[i]->localPosition().x, static_cast<float>(i + 1)) << i;
        }
        EXPECT_EQ(world.Get<Engine::TweenManager>().ActiveCount(), 0u);
    }
}

TEST_F(TweenTest, ASetterThatKillsItsOwnTweenFinishesItsCallFirst) {
    // The driver (and the setter's captures) must outlive the call that killed it, then go at once.
    struct Case {
        bool complete;
        float expected;  // Kill(true) from inside jumps to the end value
        const char* events;
    };
    for (const Case& c : {Case{false, 0.5f, "K"}, Case{true, 4.0f, "CK"}}) {
        // The pointer is moved into the setter, which becomes its sole owner. The weak pointer,
        // taken before the move, therefore expires exactly when the setter is destroyed.
        auto alive = std::make_shared<int>(7);
        std::weak_ptr<int> watch = alive;
        float value = 0;
        std::string events;
        Tween tween;
        tween = DOTweenTo(
                    nullptr, [] { return 0.0f; },
                    [&, alive = std::move(alive)](float v) {
                        value = v;
                        // Kill(true) calls this setter again, nested, with the end value 4. The
                        // upper bound keeps that inner call from killing a second time. The first
                        // update passes 4 * 1/8 = 0.5, which is the value that remains after a
                        // plain kill.
                        if (v > 0 && v < 4) {
                            tween.Kill(c.complete);
                            EXPECT_FALSE(watch.expired()) << "the setter's captures are still there";
                            // Reading the capture after the kill would touch freed memory if the
                            // driver had been destroyed inside the call.
                            EXPECT_EQ(*alive, 7);
                        }
                    },
                    4.0f, 8 * static_cast<float>(kFrame))
                    .SetEase(Ease::Linear)
                    .OnComplete([&] { events += 'C'; })
                    .OnKill([&] { events += 'K'; });
        Frames(1);
        EXPECT_FALSE(tween.IsActive());
        EXPECT_EQ(events, c.events);
        EXPECT_TRUE(watch.expired()) << "the driver is let go once its call returns";
        // More passes must neither repeat the callbacks nor call the setter again.
        Frames(2);
        EXPECT_EQ(events, c.events);
        EXPECT_EQ(value, c.expected);
    }
}

TEST_F(TweenTest, ManyTweensWithTargetsGoingMidListAllAdvanceRight) {
    // More tweens than the update pass looks ahead, some of whose targets go between frames or are
    // destroyed by an earlier tween's handler in the same pass.
    constexpr int kCount = 40;
    std::vector<Transform*> ts;
    std::vector<Tween> tweens;
    for (int i = 0; i < kCount; ++i) {
        ts.push_back(&NewTransform());
        tweens.push_back(
            DOLocalMove(*ts.back(), {static_cast<float>(i), 0, 0}, 4 * static_cast<float>(kFrame))
                .SetEase(Ease::Linear));
    }
    int updates = 0;
    // Index 3 comes before index 20 in the pass, so in the second frame the target of 20
    // disappears before its tween has had its turn.
    tweens[3].OnUpdate([&] {
        ++updates;
        if (updates == 2) world.DestroyImmediate(&ts[20]->gameObject());
    });
    Frames(1);
    // The target of index 10 goes between two passes instead. After the second frame both tweens
    // are off the list, which leaves 38.
    world.DestroyImmediate(&ts[10]->gameObject());
    Frames(1);
    for (int i : {10, 20})
        EXPECT_FALSE(tweens[static_cast<std::size_t>(i)].IsActive()) << i;
    EXPECT_EQ(world.Get<Engine::TweenManager>().ActiveCount(), static_cast<std::size_t>(kCount - 2));
    // Five frames in all for a duration of four, so the last step does not depend on rounding.
    Frames(3);
    for (int i = 0; i < kCount; ++i) {
        if (i == 10 || i == 20) continue;
        EXPECT_EQ(ts[static_cast<std::size_t>(i)]->localPosition().x, static_cast<float>(i)) << i;
    }
    EXPECT_EQ(world.Get<Engine::TweenManager>().ActiveCount(), 0u);
}

TEST_F(TweenTest, HandlersKeepTheirCapturesAndState) {
    // A capture larger than a std::function keeps in place, a mutable lambda's own counter, and
    // empty handlers (which are none).
    std::vector<std::string> log;
    const std::string a = "a capture longer than the small-string buffer", b = "b", c = "c";
    Transform& t = NewTransform();
    // Two and a half frames give three updates, and the third also completes the tween. That is
    // why the log shows three updates before the joined strings.
    DOMove(t, {1, 0, 0}, 2.5f * static_cast<float>(kFrame))
        .OnUpdate([&log, n = 0]() mutable { log.push_back("update " + std::to_string(++n)); })
        .OnComplete([&log, a, b, c] { log.push_back(a + b + c); })
        .OnKill(std::function<void()>());
    // In spite of its name this is a running tween of one second, still active after the three
    // frames. Calling an empty std::function would throw, so completing it by hand shows that
    // empty handlers are not stored as callable.
    Tween none = DOMove(t, {2, 0, 0}, 1).OnComplete(std::function<void()>()).OnKill(nullptr);
    Frames(3);
    EXPECT_EQ(log, (std::vector<std::string>{"update 1", "update 2", "update 3", a + "bc"}));
    none.Kill(true);  // its empty handlers are simply not there
    EXPECT_FALSE(none.IsActive());
}

// Records its calls and when it goes; `Pad` bytes make it too large to live in its tween.
template <std::size_t Pad>
class RecordingDriver final : public TweenDriver {
  public:
    RecordingDriver(std::string& log, Tween* killInside) : log_(log), killInside_(killInside) {}
    ~RecordingDriver() override { log_ += 'D'; }
    void Apply(float) override {
        log_ += 'A';
        // Both the pointer and the handle it points to are tested, as the handle is filled in only
        // after Start has returned.
        if (killInside_ && *killInside_) {
            killInside_->Kill();
            log_ += 'k';  // the driver is still there after the kill returns
        }
    }
    void ApplyEnd() override { log_ += 'E'; }

  private:
    std::string& log_;
    Tween* killInside_;
    // The extra byte keeps the array legal when Pad is 0, because C++ has no zero-length arrays.
    unsigned char pad_[Pad + 1] = {};
};

TEST_F(TweenTest, ADriverOfAnySizeRunsAndGoesWhenItsTweenEnds) {
    enum class Way { Natural, KilledOutside, KilledInside, TargetDestroyed };
    struct Case {
        Way way;
        const char* log;
    };
    // A natural end after 2.5 frames takes two Apply steps and then ApplyEnd in the third, giving
    // AAED. The other three ways end in the first frame or right after it and must not write the
    // end, so no E appears.
    const Case cases[] = {{Way::Natural, "AAED"},
                          {Way::KilledOutside, "AD"},
                          {Way::KilledInside, "AkD"},
                          {Way::TargetDestroyed, "AD"}};
    // The parameter is generic so that the same table runs for two driver types of different size.
    auto run = [&](auto start) {
        for (const Case& c : cases) {
            std::string log;
            Tween tween;
            Transform& t = NewTransform();
            tween = start(t, log, c.way == Way::KilledInside ? &tween : nullptr);
            Frames(1);
            if (c.way == Way::KilledOutside) tween.Kill();
            if (c.way == Way::TargetDestroyed) world.DestroyImmediate(&t.gameObject());
            Frames(3);
            // The test still holds its handle here, so the D must come from the tween's ending and
            // not from the last handle being dropped.
            EXPECT_EQ(log, c.log) << static_cast<int>(c.way);
            EXPECT_FALSE(tween.IsActive());
        }
    };
    run([](Transform& t, std::string& log, Tween* kill) {
        return TweenManager::Start<RecordingDriver<0>>(&t, 2.5f * static_cast<float>(kFrame), log, kill);
    });
    // Four times kDriverBytes cannot fit into the space a tween keeps for its driver, so this run
    // covers the separately stored kind.
    run([](Transform& t, std::string& log, Tween* kill) {
        return TweenManager::Start<RecordingDriver<4 * TweenCore::kDriverBytes>>(
            &t, 2.5f * static_cast<float>(kFrame), log, kill);
    });
    EXPECT_EQ(world.Get<Engine::TweenManager>().ActiveCount(), 0u);
}

// A component with a field for callbacks to write, so that a call made after its object is
// destroyed touches dead memory.
class Holder : public Component {
    AR_COMPONENT(Holder)
  public:
    int value = 0;
};

TEST_F(TweenTest, ADestroyedTargetEndsItsTweensWithoutCallbacks) {
    Transform& t = NewTransform();
    auto* holder = t.gameObject().AddComponent<Holder>();
    int calls = 0;
    // Every callback touches the component: any call after the destroy would read freed memory.
    auto touch = [holder, &calls] {
        ++holder->value;
        ++calls;
    };
    Tween move = DOLocalMove(t, {5, 0, 0}, 1).OnUpdate(touch).OnComplete(touch).OnKill(touch);
    // The target here is the component and not the transform, so destroying the object must end
    // tweens bound to either. This one has no OnUpdate, which is why two frames count two calls
    // and not four.
    Tween value =
        DOTweenTo(
            holder, [holder] { return holder->value; }, [holder](int v) { holder->value = v; }, 9, 1)
            .OnKill(touch);
    Frames(2);
    EXPECT_EQ(calls, 2);
    world.DestroyImmediate(&t.gameObject());
    // The handle reports inactive right after the destroy, before another pass has run.
    EXPECT_FALSE(move.IsActive());
    move.Kill(true);  // would write the destroyed transform and call back
    value.Kill(false);
    Frames(2);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(world.Get<Engine::TweenManager>().ActiveCount(), 0u);
}

TEST_F(TweenTest, ATweenWhoseTargetWentLetsGoOfItsHandlersAtTheNextUpdate) {
    // The handlers' captures show when a tween leaves the manager's list: a destroyed target, running
    // or waiting in a pause, and a kill from outside between updates. Other tweens keep running.
    enum class Way { Destroyed, DestroyedWhilePaused, Killed };
    for (Way way : {Way::Destroyed, Way::DestroyedWhilePaused, Way::Killed}) {
        Transform& t = NewTransform();
        Transform& other = NewTransform("other");
        auto held = std::make_shared<int>(1);
        std::weak_ptr<int> watch = held;
        // The captured pointer serves as a probe: it expires when the tween releases its handlers,
        // even though the test still holds the tween's handle.
        Tween tween = DOLocalMove(t, {5, 0, 0}, 1).OnComplete([held = std::move(held)] {});
        Tween running = DOLocalMove(other, {5, 0, 0}, 1).SetEase(Ease::Linear);
        Frames(1);
        // Pausing stops the tween's progress, but the pass must still notice the missing target
        // and release the handlers.
        if (way == Way::DestroyedWhilePaused) world.SetPaused(true);
        if (way == Way::Killed) {
            tween.Kill();
            EXPECT_TRUE(watch.expired());  // a kill lets go at once
        } else {
            world.Destroy(&t.gameObject());
            Frames(1);  // the destroy takes effect at the end of this frame
            Frames(1);
            EXPECT_TRUE(watch.expired()) << static_cast<int>(way);
        }
        EXPECT_FALSE(tween.IsActive());
        world.SetPaused(false);
        EXPECT_TRUE(running.IsActive());
        running.Kill(true);
        EXPECT_EQ(other.localPosition().x, 5.0f);
        EXPECT_EQ(world.Get<Engine::TweenManager>().ActiveCount(), 0u);
    }
}

// Here the target survives and the owner goes. SetLink adds the owner's lifetime to the conditions
// for running, so its destruction stops the motion as well as the callbacks.
TEST_F(TweenTest, ALinkedOwnerDestroyedMidTweenEndsItWithoutCallbacks) {
    // The tween moves one object; its callbacks belong to a component of another (the owner).
    Transform& moved = NewTransform("moved");
    Transform& other = NewTransform("owner");
    auto* owner = other.gameObject().AddComponent<Holder>();
    int calls = 0;
    auto touch = [owner, &calls] {
        ++owner->value;  // freed memory if it ran after the destroy (ASan builds stop here)
        ++calls;
    };
    Tween linked =
        DOLocalMove(moved, {5, 0, 0}, 1).SetLink(*owner).OnUpdate(touch).OnComplete(touch).OnKill(touch);
    Tween unlinked = DOLocalMove(NewTransform("free"), {5, 0, 0}, 1);
    Frames(2);
    EXPECT_EQ(calls, 2);
    world.DestroyImmediate(&other.gameObject());
    EXPECT_FALSE(linked.IsActive());
    const float x = moved.localPosition().x;
    linked.Kill(true);  // would jump to the end and call back
    // Seventy frames exceed the one-second duration, so a tween that had only lost its callbacks
    // would by now have moved the target to 5.
    Frames(70);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(moved.localPosition().x, x);  // the target stays where the owner left it
    EXPECT_FALSE(unlinked.IsActive());      // while an unlinked tween ran to its end
    EXPECT_EQ(world.Get<Engine::TweenManager>().ActiveCount(), 0u);
}

TEST_F(TweenTest, CurveEaseMapsNormalisedTimeToProgress) {
    Transform& smooth = NewTransform("smooth");
    Transform& punch = NewTransform("punch");
    DOLocalMove(smooth, {8, 0, 0}, 1).SetEase(AnimationCurve::EaseInOut());
    // Out and back: a curve that ends at 0 lands where it started.
    DOLocalMove(punch, {8, 0, 0}, 1).SetEase(AnimationCurve({{0, 0, 0, 0}, {0.5f, 1, 0, 0}, {1, 0, 0, 0}}));
    Frames(15);
    EXPECT_NEAR(smooth.localPosition().x, 8 * 0.15625f, 1e-3f);  // 3t^2 - 2t^3 at t = 1/4
    EXPECT_NEAR(punch.localPosition().x, 8 * 0.5f, 1e-3f);
    Frames(46);
    EXPECT_EQ(smooth.localPosition().x, 8.0f);
    EXPECT_EQ(punch.localPosition().x, 0.0f);
}

TEST_F(TweenTest, DelayAndUnscaledTime) {
    Time::SetTimeScale(0);  // paused game
    Transform& scaled = NewTransform("scaled");
    Transform& menu = NewTransform("menu");
    DOLocalMove(scaled, {1, 0, 0}, 0.1f);
    // SetUpdate(true) makes the tween follow unscaled time. Its delay takes three frames and its
    // duration six, so frame 3 is still at the start, frame 6 is at 0.5 and frame 10 is past the
    // end.
    Tween t = DOLocalMove(menu, {1, 0, 0}, 0.1f).SetUpdate(true).SetDelay(0.05f).SetEase(Ease::Linear);
    Frames(3);
    EXPECT_NEAR(menu.localPosition().x, 0.0f, 1e-4f);  // the delay just ran out
    Frames(3);
    EXPECT_NEAR(menu.localPosition().x, 0.5f, 1e-3f);
    Frames(4);
    EXPECT_EQ(menu.localPosition().x, 1.0f);
    EXPECT_FALSE(t.IsActive());
    EXPECT_EQ(scaled.localPosition().x, 0.0f);
    // The scale is set through a static call, so it is put back before the test ends.
    Time::SetTimeScale(1);
}

TEST_F(TweenTest, AwaitingATweenResumesAtTheFramePointAfterItEnds) {
    Transform& t = NewTransform();
    std::vector<std::int64_t> resumed;
    // The lambda captures nothing and takes its data as parameters. A coroutine's references to
    // arguments need those objects to outlive it, which t and resumed do as locals of the test.
    auto run = [](Transform& tr, std::vector<std::int64_t>& at) -> Task<> {
        co_await DOLocalMove(tr, {1, 0, 0}, 0.04f);  // ends in the third frame's tween update
        at.push_back(Time::frameCount());
        // Awaiting an empty or an already ended tween must not suspend, so both entries get the
        // same frame number.
        co_await Tween();  // none: at once
        Tween killed = DOLocalMove(tr, {2, 0, 0}, 10);
        killed.Kill();
        co_await killed;  // inactive: at once
        at.push_back(Time::frameCount());
        // This ten-second tween is ended from outside further down. The await must finish on a
        // kill as well as on a natural end, otherwise the task would stay suspended.
        Tween later = DOLocalMove(tr, {3, 0, 0}, 10);
        co_await later.AwaitCompletion();
        at.push_back(Time::frameCount());
    };
    const std::int64_t start = Time::frameCount();
    auto task = run(t, resumed);
    Frames(3);
    // An assertion that stops the test, because the next lines index into the vector.
    ASSERT_EQ(resumed.size(), 2u);
    EXPECT_EQ(resumed[0], start + 2);  // the same frame: tweens advance before the frame point
    EXPECT_EQ(resumed[1], start + 2);
    // The kill happens between frames and the coroutine resumes in the following one, hence start
    // + 3.
    world.Get<Engine::TweenManager>().KillTweensOf(t);
    Frames(1);
    EXPECT_TRUE(task.IsDone());
    EXPECT_EQ(resumed.back(), start + 3);
}

class Slider : public Component {
    AR_COMPONENT(Slider)
  public:
    int* arrived = nullptr;
    // The update handler and the code after the await both use this component, so its destruction
    // has to discard the tween and the suspended coroutine together. arrived must be set before
    // the call.
    Task<> Slide() {
        co_await DOLocalMove(transform(), {4, 0, 0}, 1).OnUpdate([this] { ++moves; });
        ++*arrived;
        ++moves;  // touches the component: must never run once it is destroyed
    }
    int moves = 0;
};

TEST_F(TweenTest, AComponentAwaitingItsOwnTweenIsDroppedWithIt) {
    int arrived = 0;
    auto* kept = world.CreateObject("kept")->AddComponent<Slider>();
    auto* gone = world.CreateObject("gone")->AddComponent<Slider>();
    kept->arrived = gone->arrived = &arrived;
    // Forget gives up the task handle, so nothing in the test keeps these coroutines alive or
    // cancels them.
    kept->Slide().Forget();
    gone->Slide().Forget();
    Frames(10);
    world.DestroyImmediate(&gone->gameObject());
    Frames(60);
    EXPECT_EQ(arrived, 1);
    EXPECT_EQ(kept->transform().localPosition().x, 4.0f);
    // A count of zero shows that the dropped coroutine was really released and not left suspended
    // for good.
    EXPECT_EQ(world.Get<Engine::TaskScheduler>().LiveTaskCount(), 0u);
    EXPECT_EQ(world.Get<Engine::TweenManager>().ActiveCount(), 0u);
}

TEST_F(TweenTest, ShakeStaysWithinItsStrengthAndReturnsHome) {
    // A fixed seed makes the shake repeatable, which the thresholds below rely on: chance could
    // otherwise keep it from going beyond 1.
    Random::Seed(7);
    Transform& t = NewTransform();
    t.SetLocalPosition({3, 4, 1});
    Tween shake = DOShakePosition(t, 0.5f, 2, 10, 90, false, true);
    float farthest = 0, lastQuarter = 0;
    // The loop stops at frame 29 of 30, so every sample is taken while the shake is running.
    // Frames 23 to 29 make up its last quarter.
    for (int frame = 1; frame < 30; ++frame) {
        Frames(1);
        const Vector3 p = t.localPosition();
        EXPECT_EQ(p.z, 1.0f);
        const float off = (p - Vector3{3, 4, 1}).Magnitude();
        EXPECT_LE(off, 2.0f + 1e-4f);
        farthest = std::max(farthest, off);
        if (frame > 22) lastQuarter = std::max(lastQuarter, off);
    }
    EXPECT_GT(farthest, 1.0f);
    EXPECT_LT(lastQuarter, 1.0f);  // fading out
    Frames(2);
    EXPECT_EQ(t.localPosition(), (Vector3{3, 4, 1}));
    EXPECT_FALSE(shake.IsActive());

    // This shake snaps to whole units. The home position is made of whole numbers, so the
    // subtraction is exact and the offsets can be compared with their rounded values.
    DOShakePosition(t, 0.5f, 3, 10, 90, true);
    for (int frame = 0; frame < 20; ++frame) {
        Frames(1);
        const Vector3 off = t.localPosition() - Vector3{3, 4, 1};
        EXPECT_EQ(off.x, std::round(off.x));
        EXPECT_EQ(off.y, std::round(off.y));
    }
}

TEST_F(TweenTest, UiTweensWriteOnlyTheirChannel) {
    GameObject* go = world.CreateObject("ui");
    go->transform().MakeRect();
    auto* image = go->AddComponent<Image>();
    auto* label = world.CreateObject("label")->AddComponent<Text>();
    image->SetColor({0.2f, 0.4f, 0.6f, 1});
    label->SetColor({1, 0, 0, 0});
    DOFade(*image, 0, 0.1f);
    DOFade(*label, 1, 0.1f);
    DOFillAmount(*image, 0.25f, 0.1f);
    Frames(3);
    // The tint passes on the current alpha, so it changes red, green and blue alone while the fade
    // is halfway. If the fade wrote back a whole colour remembered from its start, the old 0.2,
    // 0.4, 0.6 would return.
    image->SetColor({0.9f, 0.9f, 0.9f, image->color().a});  // other code tints it meanwhile
    // Seven frames in total for a duration of six, so all three tweens have written their exact
    // end values.
    Frames(4);
    EXPECT_EQ(image->color(), (Color{0.9f, 0.9f, 0.9f, 0}));
    EXPECT_EQ(label->color(), (Color{1, 0, 0, 1}));
    EXPECT_EQ(image->fillAmount(), 0.25f);
}

}  // namespace
