// Tasks on a real World, frame by frame: when waits end, what cancellation and owners do, and that no
// frame is resumed or leaked once what it belongs to is gone.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "harness/ServicedWorld.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/core/World.h"
#include "platform/task/Awaitables.h"
#include "platform/task/Cancellation.h"
#include "platform/task/Task.h"
#include "platform/task/TaskScheduler.h"

namespace {

using namespace Engine;

constexpr double kFrame = 1.0 / 60.0;

// What a coroutine got to do, kept outside any component so that reading it never touches freed memory.
struct Trace {
    std::vector<std::string> steps;
    int destroyedLocals = 0;
};

// A local whose destructor shows that the frame holding it was freed.
struct FrameLocal {
    Trace& trace;
    ~FrameLocal() { ++trace.destroyedLocals; }
};

Task<> RecordFrames(std::vector<std::int64_t>& frames) {
    frames.push_back(Time::frameCount());
    co_await NextFrame();
    frames.push_back(Time::frameCount());
    co_await NextFrame();
    frames.push_back(Time::frameCount());
}

Task<int> ValueNextFrame(int v) {
    co_await NextFrame();
    co_return v;
}

Task<int> ThrowNextFrame(std::string message) {
    co_await NextFrame();
    throw std::runtime_error(message);
}

Task<int> Immediate(int v) {
    co_return v;
}

Task<> Step(Trace& trace, std::string name, int frames) {
    FrameLocal local{trace};
    for (int i = 0; i < frames; ++i) {
        co_await NextFrame();
        trace.steps.push_back(name);
    }
}

Task<> CatchCancel(Trace& trace, SchedulerWait wait) {
    try {
        co_await wait;
        trace.steps.push_back("ended");
    } catch (const OperationCanceled&) {
        trace.steps.push_back("canceled");
    }
}

class Worker : public Component {
    AR_COMPONENT(Worker)
  public:
    Task<> routine;  // held in a field, as game code keeps a running routine

    Task<> Tick(Trace& trace) {
        FrameLocal local{trace};
        for (;;) {
            co_await NextFrame();
            trace.steps.push_back("tick");
        }
    }
    Task<int> Inner(Trace& trace) {
        FrameLocal local{trace};
        co_await Delay(1000);
        trace.steps.push_back("inner after");
        co_return 1;
    }
    Task<> Outer(Worker& other, Trace& trace) {
        FrameLocal local{trace};
        co_await other.Inner(trace);
        trace.steps.push_back("outer after");
    }
    // A condition on the component's own state, as a dialog waits for its confirmation.
    Task<> WaitForFlag(Trace& trace) {
        co_await WaitUntil([this, &trace] {
            trace.steps.push_back(name_ + " polled");
            return flag;
        });
        trace.steps.push_back("flag seen");
    }
    bool flag = false;
    std::string name_ = "worker";
    Task<> AwaitOwnerless(Trace& trace) {
        FrameLocal local{trace};
        co_await Step(trace, "child", 1);
        trace.steps.push_back("parent after");
    }
};

// Starts RecordFrames from Update or LateUpdate of its first frame.
class PhaseStarter : public Component {
    AR_COMPONENT(PhaseStarter)
  public:
    bool inLateUpdate = false;
    std::vector<std::int64_t>* frames = nullptr;
    Task<> task;

  protected:
    void Update() override {
        if (!inLateUpdate && !task.IsValid()) task = RecordFrames(*frames);
    }
    void LateUpdate() override {
        if (inLateUpdate && !task.IsValid()) task = RecordFrames(*frames);
    }
};

class TaskTest : public ::testing::Test {
  protected:
    TaskTest() {
        world.logEcho = false;
        world.SetBuildList({"test"});
        world.SetSceneLoader([](Scene&, const std::string&) {});
        world.LoadSceneNow(0);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            world.Frame(kFrame);
    }
    TaskScheduler& scheduler() { return world.Get<Engine::TaskScheduler>(); }
    std::vector<std::string> Errors() const {
        std::vector<std::string> out;
        for (const auto& line : Log::Lines())
            if (line.level == LogLevel::Error) out.push_back(line.text);
        return out;
    }
    template <class T>
    T* Add(const char* name = "obj") {
        return world.CreateObject(name)->AddComponent<T>();
    }

    Trace trace;
    Harness::ServicedWorld world;
};

TEST_F(TaskTest, StartsEagerlyAndNextFrameIsNeverTheCurrentFrame) {
    Frames(2);
    std::vector<std::int64_t> between;
    auto t = RecordFrames(between);
    EXPECT_EQ(between, (std::vector<std::int64_t>{2}));  // ran up to its first wait in the call
    Frames(2);
    EXPECT_EQ(between, (std::vector<std::int64_t>{2, 2, 3}));  // between frames, "next" is the coming one
    EXPECT_TRUE(t.IsDone());

    for (bool late : {false, true}) {
        std::vector<std::int64_t> frames;
        auto* starter = Add<PhaseStarter>();
        starter->inLateUpdate = late;
        starter->frames = &frames;
        const std::int64_t start = Time::frameCount();
        Frames(3);
        EXPECT_EQ(frames, (std::vector<std::int64_t>{start, start + 1, start + 2}))
            << (late ? "LateUpdate" : "Update");
    }
}

TEST_F(TaskTest, AwaitGivesTheValueOrRethrows) {
    auto sum = []() -> Task<int> {
        const int a = co_await ValueNextFrame(1);
        const int b = co_await ValueNextFrame(2);
        co_return a + b;
    }();
    auto caught = []() -> Task<std::string> {
        try {
            co_await ThrowNextFrame("boom");
        } catch (const std::runtime_error& e) {
            co_return e.what();
        }
        co_return "nothing thrown";
    }();
    EXPECT_THROW(sum.Result(), std::logic_error);  // not finished yet
    Frames(1);
    ASSERT_TRUE(caught.IsDone());
    EXPECT_EQ(caught.Result(), "boom");
    EXPECT_FALSE(sum.IsDone());
    Frames(1);
    ASSERT_TRUE(sum.IsDone());
    EXPECT_EQ(sum.Result(), 3);

    // A finished task is awaited without suspending.
    auto finished = []() -> Task<int> {
        auto inner = Immediate(7);
        EXPECT_TRUE(inner.IsDone());
        co_return co_await inner + 1;
    }();
    ASSERT_TRUE(finished.IsDone());
    EXPECT_EQ(finished.Result(), 8);

    auto failed = ThrowNextFrame("direct");
    Frames(1);
    EXPECT_THROW(failed.Result(), std::runtime_error);
    EXPECT_TRUE(Errors().empty());  // every exception was observed
}

TEST_F(TaskTest, DelaysCountFramesOfScaledOrRealTime) {
    struct Case {
        int ms;
        float timeScale;
        DelayType type;
        int frames;  // until resumed; 0 = still waiting after 100 frames
    };
    const Case cases[] = {
        {100, 1, DelayType::Scaled, 6},      {100, 0.5f, DelayType::Scaled, 12},
        {100, 0.5f, DelayType::Realtime, 6}, {50, 0, DelayType::Realtime, 3},
        {50, 0, DelayType::Scaled, 0},       {17, 1, DelayType::Scaled, 2},
        {16, 1, DelayType::Scaled, 1},       {0, 1, DelayType::Scaled, 1},
        {-5, 1, DelayType::Scaled, 1},
    };
    bool resumed[std::size(cases)] = {};
    CancellationTokenSource stop;  // ends the waits that never came
    auto delayed = [](int ms, DelayType type, CancellationToken token, bool& flag) -> Task<> {
        co_await Delay(ms, type, token);
        flag = true;
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        Time::SetTimeScale(c.timeScale);
        delayed(c.ms, c.type, stop.Token(), resumed[i]).Forget();
        int frames = 0;
        while (!resumed[i] && frames < 100) {
            Frames(1);
            ++frames;
        }
        EXPECT_EQ(resumed[i] ? frames : 0, c.frames) << c.ms << " ms at scale " << c.timeScale;
    }
    Time::SetTimeScale(1);
    stop.Cancel();
    Frames(1);
    EXPECT_EQ(scheduler().LiveTaskCount(), 0u);
    EXPECT_TRUE(Errors().empty());

    int seen = 0;
    auto frames = [](int& n) -> Task<> {
        co_await DelayFrame(3);
        ++n;
    }(seen);
    Frames(2);
    EXPECT_EQ(seen, 0);
    Frames(1);
    EXPECT_EQ(seen, 1);
}

TEST_F(TaskTest, WaitUntilGoesOnAtOnceOrAtTheFirstFramePointItHolds) {
    bool flag = true;
    int checks = 0;
    auto pred = [&] {
        ++checks;
        return flag;
    };
    auto already = [](std::function<bool()> p) -> Task<> { co_await WaitUntil(p); }(pred);
    EXPECT_TRUE(already.IsDone());
    EXPECT_EQ(checks, 1);

    flag = false;
    auto waiting = [](std::function<bool()> p) -> Task<> { co_await WaitUntil(p); }(pred);
    Frames(3);
    EXPECT_FALSE(waiting.IsDone());
    EXPECT_EQ(checks, 5);  // once when awaited, then once per frame point
    flag = true;
    Frames(1);
    EXPECT_TRUE(waiting.IsDone());

    auto throwing = []() -> Task<> {
        int calls = 0;
        co_await WaitUntil([&]() -> bool {
            if (++calls == 2) throw std::runtime_error("predicate failed");
            return false;
        });
    }();
    Frames(1);
    ASSERT_TRUE(throwing.IsDone());
    EXPECT_THROW(throwing.Result(), std::runtime_error);
}

TEST_F(TaskTest, WaitForOperationEndsAtTheFramePointAfterItIsDone) {
    std::int64_t resumedAt = -1;
    auto op = world.LoadSceneAsync(0, LoadSceneMode::Additive);
    auto t = [](std::shared_ptr<AsyncOperation> o, std::int64_t& at) -> Task<> {
        co_await o;
        at = Time::frameCount();
    }(op, resumedAt);
    const std::int64_t loadFrame = Time::frameCount();
    Frames(1);  // the load completes at the end of this frame
    EXPECT_TRUE(op->isDone);
    EXPECT_EQ(resumedAt, -1);
    Frames(1);
    EXPECT_EQ(resumedAt, loadFrame + 1);
}

TEST_F(TaskTest, CancellationEndsWaitsWithOperationCanceled) {
    CancellationTokenSource cts;
    auto delay = CatchCancel(trace, Delay(10000, cts.Token()));
    auto next = CatchCancel(trace, WaitUntil([] { return false; }, cts.Token()));
    Frames(2);
    EXPECT_TRUE(trace.steps.empty());
    cts.Cancel();
    EXPECT_TRUE(trace.steps.empty());  // ends at the frame point, not inside Cancel()
    Frames(1);
    EXPECT_EQ(trace.steps, (std::vector<std::string>{"canceled", "canceled"}));

    // Already cancelled when awaited: thrown at once.
    auto late = CatchCancel(trace, NextFrame(cts.Token()));
    EXPECT_TRUE(late.IsDone());
    EXPECT_EQ(trace.steps.back(), "canceled");

    // A forgotten task that ends cancelled is not an error.
    CancellationTokenSource quiet;
    [](CancellationToken token) -> Task<> { co_await Delay(5000, token); }(quiet.Token()).Forget();
    quiet.Cancel();
    Frames(1);
    EXPECT_TRUE(Errors().empty());
    EXPECT_EQ(scheduler().ForgottenTaskCount(), 0u);
}

TEST_F(TaskTest, ForgottenTasksAreFreedWhenTheyEndAndLogWhatEscapes) {
    ThrowNextFrame("escaped one").Forget();
    {
        auto dropped = ThrowNextFrame("escaped two");  // an unawaited handle going away forgets the task
    }
    Step(trace, "kept running", 2).Forget();
    EXPECT_EQ(scheduler().ForgottenTaskCount(), 3u);
    Frames(2);
    EXPECT_EQ(Errors(), (std::vector<std::string>{"unhandled exception in task: escaped one",
                                                  "unhandled exception in task: escaped two"}));
    EXPECT_EQ(trace.steps, (std::vector<std::string>{"kept running", "kept running"}));
    EXPECT_EQ(scheduler().LiveTaskCount(), 0u);
    EXPECT_EQ(trace.destroyedLocals, 1);
}

TEST_F(TaskTest, ResumesInRegistrationOrder) {
    Step(trace, "a", 2).Forget();
    Step(trace, "b", 2).Forget();
    Step(trace, "c", 2).Forget();
    Frames(2);
    EXPECT_EQ(trace.steps, (std::vector<std::string>{"a", "b", "c", "a", "b", "c"}));
}

TEST_F(TaskTest, DestroyedOwnerDropsItsTaskAtTheNextResumption) {
    // Destroyed at once: the routine held in the component's own field never ticks again.
    auto* now = Add<Worker>("now");
    now->routine = now->Tick(trace);
    Frames(1);
    world.DestroyImmediate(&now->gameObject());
    Frames(2);
    EXPECT_EQ(trace.steps, (std::vector<std::string>{"tick"}));
    EXPECT_EQ(scheduler().LiveTaskCount(), 0u);
    EXPECT_EQ(trace.destroyedLocals, 1);

    // Destroyed at the end of a frame: that frame's tick still runs on the living component.
    trace = {};
    auto* later = Add<Worker>("later");
    later->Tick(trace).Forget();
    Destroy(&later->gameObject());
    Frames(3);
    EXPECT_EQ(trace.steps, (std::vector<std::string>{"tick"}));
    EXPECT_EQ(scheduler().LiveTaskCount(), 0u);

    // A handle kept elsewhere sees the task dropped, and frees it when it goes.
    trace = {};
    auto* held = Add<Worker>("held");
    auto task = held->Tick(trace);
    world.DestroyImmediate(held);
    Frames(1);
    EXPECT_TRUE(task.IsDropped());
    EXPECT_FALSE(task.IsDone());
    EXPECT_TRUE(trace.steps.empty());
    task = {};
    EXPECT_EQ(scheduler().LiveTaskCount(), 0u);
}

TEST_F(TaskTest, AConditionOfADestroyedOwnerIsNeverPolledAgain) {
    auto* w = Add<Worker>("w");
    w->WaitForFlag(trace).Forget();
    Frames(1);
    ASSERT_FALSE(trace.steps.empty());
    const std::size_t polls = trace.steps.size();
    world.DestroyImmediate(&w->gameObject());
    Frames(2);  // under ASan a poll here would read the freed component
    EXPECT_EQ(trace.steps.size(), polls);
    EXPECT_EQ(scheduler().LiveTaskCount(), 0u);
}

TEST_F(TaskTest, DroppingATaskDropsEveryCoroutineAwaitingIt) {
    auto* outer = Add<Worker>("outer");
    auto* inner = Add<Worker>("inner");
    outer->Outer(*inner, trace).Forget();
    Frames(5);
    world.DestroyImmediate(&inner->gameObject());
    Frames(60);                        // past the inner delay
    EXPECT_TRUE(trace.steps.empty());  // the outer owner lives, yet the outer never continues
    EXPECT_EQ(scheduler().LiveTaskCount(), 0u);
    EXPECT_EQ(trace.destroyedLocals, 2);
}

TEST_F(TaskTest, AChildFinishingUnderADestroyedParentDoesNotResumeIt) {
    auto* parent = Add<Worker>("parent");
    parent->AwaitOwnerless(trace).Forget();
    world.DestroyImmediate(parent);
    Frames(2);
    EXPECT_EQ(trace.steps, (std::vector<std::string>{"child"}));  // the ownerless child ran to its end
    EXPECT_EQ(scheduler().LiveTaskCount(), 0u);
    EXPECT_EQ(trace.destroyedLocals, 2);
}

TEST_F(TaskTest, BindOwnerMakesAFreeCoroutineBelongToAnObject) {
    GameObject* go = world.CreateObject("bound");
    auto bound = [](GameObject& owner, Trace& t) -> Task<> {
        FrameLocal local{t};
        co_await BindOwner(owner);
        for (;;) {
            co_await NextFrame();
            t.steps.push_back("tick");
        }
    };
    bound(*go, trace).Forget();
    Frames(1);
    world.DestroyImmediate(go);
    Frames(2);
    EXPECT_EQ(trace.steps, (std::vector<std::string>{"tick"}));
    EXPECT_EQ(trace.destroyedLocals, 1);
}

TEST_F(TaskTest, AnAwaitedTaskOutlivesItsHandleUntilTheAwaiterHasItsResult) {
    auto holder = std::make_unique<Task<int>>(ValueNextFrame(5));
    auto parent = [](Task<int>& child) -> Task<int> { co_return co_await child + 1; }(*holder);
    EXPECT_THROW(holder->Forget(), std::logic_error);  // someone awaits it
    auto second = [](Task<int>& child) -> Task<int> { co_return co_await child; }(*holder);
    ASSERT_TRUE(second.IsDone());
    EXPECT_THROW(second.Result(), std::logic_error);  // one awaiter at a time
    holder.reset();
    Frames(1);
    ASSERT_TRUE(parent.IsDone());
    EXPECT_EQ(parent.Result(), 6);
    EXPECT_EQ(scheduler().LiveTaskCount(), 2u);  // parent and second; the child went with its awaiter
}

TEST_F(TaskTest, WorldTeardownFreesSuspendedFramesWithoutResumingThem) {
    Task<> outlives;
    {
        Harness::ServicedWorld inner;
        inner.logEcho = false;
        inner.SetBuildList({"inner"});
        inner.SetSceneLoader([](Scene&, const std::string&) {});
        inner.LoadSceneNow(0);
        auto* a = inner.CreateObject("a")->AddComponent<Worker>();
        auto* b = inner.CreateObject("b")->AddComponent<Worker>();
        a->routine = a->Tick(trace);
        a->Outer(*b, trace).Forget();
        Step(trace, "free", 100).Forget();
        outlives = Step(trace, "held", 100);
        inner.Frame(kFrame);
        trace.steps.clear();
    }
    EXPECT_TRUE(trace.steps.empty());
    EXPECT_EQ(trace.destroyedLocals, 4);  // Tick, Outer, Inner and the free Step; the held one stays
    EXPECT_FALSE(outlives.IsDone());
    outlives = {};
    EXPECT_EQ(trace.destroyedLocals, 5);
}

}  // namespace
