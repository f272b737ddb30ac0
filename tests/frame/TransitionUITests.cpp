// The screen transition of the boot scene: the boot opens on it, and the awaits of OpenAni and
// CloseAni end in the first frame after the clip player has stopped.
#include <gtest/gtest.h>

#include <optional>

#include "frame/TransitionUI.h"
#include "harness/TestGame.h"
#include "platform/render/Image.h"

namespace {

using Game::TransitionUI;
using Harness::TestGame;

Engine::Animation& Player() {
    return *TransitionUI::instance->_animation;
}
Engine::Transform& Cover() {
    return *TransitionUI::instance->transform().Find("Cover");
}

// Runs frames until the task is done; the number of frames it took, or nullopt after `limit`.
std::optional<int> FramesUntilDone(TestGame& g, const Engine::Task<>& task, int limit = 120) {
    for (int i = 1; i <= limit; ++i) {
        g.RunFrames(1);
        if (task.IsDone()) return i;
    }
    return std::nullopt;
}

void WaitIdle(TestGame& g) {
    for (int i = 0; i < 120 && Player().IsPlaying(); ++i)
        g.RunFrames(1);
    ASSERT_FALSE(Player().IsPlaying());
    g.RunFrames(1);
}

TEST(TransitionUI, TheBootOpensOnTheClosedCover) {
    TestGame g;  // three frames: the stage loaded in frame 0, the opening began in frame 1
    EXPECT_TRUE(Player().IsPlaying(TransitionUI::OPENANI));
    EXPECT_LT(Cover().localPosition().x, 1);  // still over the screen
    WaitIdle(g);
    EXPECT_FLOAT_EQ(Cover().localPosition().x, -3000);  // swept off to the left
    // Once open, the cover lets every press through to the stage below.
    for (Engine::Image* image :
         TransitionUI::instance->gameObject().GetComponentsInChildren<Engine::Image>(true))
        EXPECT_FALSE(image->raycastTarget) << image->gameObject().name();
}

TEST(TransitionUI, AnAwaitEndsInTheFirstFrameAfterThePlayerStopped) {
    TestGame g;
    WaitIdle(g);
    Engine::Task<> close = TransitionUI::instance->CloseAni();
    EXPECT_FALSE(close.IsDone());  // never in the frame of the call while the clip plays
    int stoppedAfter = 0;
    for (int frame = 1; frame <= 60 && !close.IsDone(); ++frame) {
        g.RunFrames(1);
        if (!stoppedAfter && !Player().IsPlaying()) {
            stoppedAfter = frame;
            EXPECT_FALSE(close.IsDone()) << "the player stopped after this frame's frame point";
        } else if (close.IsDone()) {
            EXPECT_EQ(frame, stoppedAfter + 1);
        }
    }
    EXPECT_TRUE(close.IsDone());
    EXPECT_EQ(stoppedAfter, 31);  // the first key in the first frame, then 30 frames of 1/60 s
    EXPECT_FLOAT_EQ(Cover().localPosition().x, 0);  // covering the screen
}

TEST(TransitionUI, CloseThenOpenInOneFramePlaysOnlyTheOpeningAndBothEndTogether) {
    TestGame g;
    WaitIdle(g);
    Engine::Task<> close = TransitionUI::instance->CloseAni();
    Engine::Task<> open = TransitionUI::instance->OpenAni();
    EXPECT_FALSE(Player().IsPlaying(TransitionUI::CLOSEANI));
    EXPECT_TRUE(Player().IsPlaying(TransitionUI::OPENANI));
    const auto openFrames = FramesUntilDone(g, open);
    ASSERT_TRUE(openFrames);
    EXPECT_TRUE(close.IsDone());
    EXPECT_EQ(*openFrames, 32);
    EXPECT_FLOAT_EQ(Cover().localPosition().x, -3000);
}

TEST(TransitionUI, AMissingClipEndsTheAwaitAtOnce) {
    TestGame g;
    WaitIdle(g);
    Player().clips.clear();
    Engine::Task<> open = TransitionUI::instance->OpenAni();
    EXPECT_TRUE(open.IsDone());
    EXPECT_FALSE(Player().IsPlaying());
}

}  // namespace
