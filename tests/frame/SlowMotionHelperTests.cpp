// Slow motion: the scale is held for real time, not game time, and a newer request supersedes an
// older one whose awaiting caller then never goes on.
#include <gtest/gtest.h>

#include "frame/SlowMotionHelper.h"
#include "harness/ServicedWorld.h"
#include "platform/core/Time.h"
#include "platform/core/World.h"
#include "platform/task/Awaitables.h"

namespace {

using Game::SlowMotionHelper;

class SlowMotion : public ::testing::Test {
  protected:
    SlowMotion() { world.logEcho = false; }
    void RunFrames(int n) {
        for (int i = 0; i < n; ++i)
            world.Frame(1.0 / 60.0);
    }
    float Scale() { return world.time().timeScale; }

    Harness::ServicedWorld world;
};

// What the death sequence does: await the slow motion, then go on.
Engine::Task<> Caller(int duration, float scale, bool& wentOn) {
    co_await SlowMotionHelper::StartSlowMotion(duration, scale);
    wentOn = true;
}

TEST_F(SlowMotion, TheScaleIsHeldForRealTimeNotGameTime) {
    bool wentOn = false;
    Engine::Task<> t = Caller(500, 0.15f, wentOn);
    EXPECT_FLOAT_EQ(Scale(), 0.15f);  // set before the call returns
    const double game0 = world.time().time, real0 = world.time().unscaledTime;
    int frames = 0;
    while (!t.IsDone() && frames < 600) {
        RunFrames(1);
        ++frames;
        if (!t.IsDone()) {
            EXPECT_FLOAT_EQ(Scale(), 0.15f) << "frame " << frames;
        }
    }
    EXPECT_EQ(frames, 30);  // 500 ms of 1/60 s frames
    EXPECT_TRUE(wentOn);
    EXPECT_FLOAT_EQ(Scale(), 1);
    EXPECT_NEAR(world.time().unscaledTime - real0, 0.5, 1e-6);
    EXPECT_NEAR(world.time().time - game0, 0.5 * 0.15, 1e-6);  // only 75 ms of game time went by
}

TEST_F(SlowMotion, ANewerRequestSupersedesTheOlderOne) {
    bool firstWentOn = false, secondWentOn = false;
    Engine::Task<> first = Caller(500, 0.15f, firstWentOn);
    RunFrames(10);
    Engine::Task<> second = Caller(500, 0.5f, secondWentOn);
    EXPECT_FLOAT_EQ(Scale(), 0.5f);
    RunFrames(25);  // past the first request's own 500 ms: it does not set 1
    EXPECT_FLOAT_EQ(Scale(), 0.5f);
    EXPECT_TRUE(first.IsDone());
    EXPECT_THROW(first.Result(), Engine::OperationCanceled);
    EXPECT_FALSE(firstWentOn);
    EXPECT_FALSE(second.IsDone());
    RunFrames(5);  // 30 frames after the second request
    EXPECT_TRUE(second.IsDone());
    EXPECT_TRUE(secondWentOn);
    EXPECT_FLOAT_EQ(Scale(), 1);
    EXPECT_FALSE(firstWentOn);
}

}  // namespace
