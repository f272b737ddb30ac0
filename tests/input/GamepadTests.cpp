// Game pads: a flick of the stick is one entry, the d-pad enters, Start pauses, A flies; and the real
// SDL game-controller path, hot-plug included, with SDL's virtual joysticks.
#include <gtest/gtest.h>

#include <cstdlib>

#include "battle/HitManager.h"
#include "harness/TestGame.h"
#include "platform/backend/sdl/SdlGamepads.h"
#include "platform/input/Input.h"
#include "runner/RunPlayer.h"

using Engine::PadAxis;
using Engine::PadButton;
using Game::HitManager;
using Game::Status;
using Harness::TestGame;

namespace {
void Axis(TestGame& g, PadAxis a, float v, int frames = 1) {
    g.input().QueuePadAxis(a, v);
    g.RunFrames(frames);
}
}  // namespace

TEST(Gamepad, AFlickEntersExactlyOneDirectionAndAHeldStickNeverRepeats) {
    TestGame g;
    g.RunFrames(60);
    const std::string front = g.Slot(1).ArrowDriect;
    // The stick pushed towards the front arrow's direction, held for a second, then let go.
    const bool horizontal = front == "⇦" || front == "⇨";
    const float sign = (front == "⇨" || front == "⇩") ? 1.0f : -1.0f;
    const PadAxis axis = horizontal ? PadAxis::LeftX : PadAxis::LeftY;
    Axis(g, axis, 0.3f * sign);  // not yet a flick
    EXPECT_EQ(HitManager::Combo, 0);
    Axis(g, axis, 0.95f * sign, 60);
    EXPECT_EQ(HitManager::Combo, 1);
    // Eased back but not to the centre, then pushed again: still the same flick. A second entry,
    // right or wrong, would move the combo off 1.
    Axis(g, axis, 0.5f * sign, 5);
    Axis(g, axis, 0.9f * sign, 5);
    EXPECT_EQ(HitManager::Combo, 1);
    Axis(g, axis, 0, 2);
    EXPECT_EQ(HitManager::Combo, 1);  // letting go enters nothing
}

TEST(Gamepad, DPadEntersStartPausesAndAFlies) {
    {
        TestGame g;
        g.RunFrames(60);
        const std::string front = g.Slot(1).ArrowDriect;
        const PadButton b = front == "⇧"   ? PadButton::DpUp
                            : front == "⇦" ? PadButton::DpLeft
                            : front == "⇩" ? PadButton::DpDown
                                           : PadButton::DpRight;
        g.input().QueuePadButton(b, true);
        g.RunFrames(30);  // held: one entry
        g.input().QueuePadButton(b, false);
        g.RunFrames(1);
        EXPECT_EQ(HitManager::Combo, 1);
        g.input().QueuePadButton(PadButton::Start, true);
        g.RunFrames(1);
        EXPECT_TRUE(g.world().Paused());
        EXPECT_EQ(Engine::Input::LastDevice(), Engine::InputDevice::Pad);
    }
    {
        TestGame g(Harness::HeadlessOptions(Status::Run));
        g.RunFrames(30);
        const float y0 = Game::RunPlayer::runPlayer->transform().position().y;
        g.input().QueuePadAxis(PadAxis::RightTrigger, 1);
        g.RunFrames(40);
        EXPECT_GT(Game::RunPlayer::runPlayer->transform().position().y, y0 + 0.5f);
    }
}

// The real path: SDL's game-controller API over a virtual joystick, plugged in while running.
TEST(Gamepad, AVirtualPadPluggedInWhileRunningDrivesInput) {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    Engine::SdlGamepads pads;
    Engine::Input input;
    pads.Pump(input);
    const int before = pads.OpenCount();
    const int index = Engine::SdlGamepads::AttachVirtualPad();
    ASSERT_GE(index, 0);
    pads.Pump(input);
    EXPECT_EQ(pads.OpenCount(), before + 1);

    Engine::SdlGamepads::SetVirtualButton(index, 0 /* A */, true);
    Engine::SdlGamepads::SetVirtualAxis(index, 0 /* left x */, -1);
    pads.Pump(input);
    input.BeginFrame();
    EXPECT_TRUE(input.PadDown(PadButton::A));
    EXPECT_NEAR(input.PadAxisValue(PadAxis::LeftX), -1, 0.01);

    // Unplugged while held: nothing stays pressed.
    Engine::SdlGamepads::DetachVirtualPad(index);
    pads.Pump(input);
    input.BeginFrame();
    EXPECT_EQ(pads.OpenCount(), before);
    EXPECT_FALSE(input.PadHeld(PadButton::A));
    EXPECT_EQ(input.PadAxisValue(PadAxis::LeftX), 0);
}

// What a real pad does in the window is in the play's record, so that its replay presses the same: the
// pad's events at their frames, and a focus loss as one event (its releases follow from it in a replay).
TEST(Gamepad, ARealPadsPressesAndAFocusLossAreRecorded) {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    TestGame g;
    Engine::SdlGamepads pads;
    const int index = Engine::SdlGamepads::AttachVirtualPad();
    ASSERT_GE(index, 0);
    pads.Pump(g.input());
    g.RunFrames(3);
    Engine::SdlGamepads::SetVirtualButton(index, 0 /* A */, true);
    Engine::SdlGamepads::SetVirtualAxis(index, 0 /* left x */, -1);
    pads.Pump(g.input());
    const std::int64_t pressedAt = g.host().frame();
    g.RunFrames(2);
    g.input().ReleaseAll();  // what the window does when it loses the focus
    g.input().QueueFocus(false);
    const std::int64_t lostAt = g.host().frame();
    g.RunFrames(1);
    Engine::SdlGamepads::DetachVirtualPad(index);

    bool pressed = false, pushed = false;
    int focus = 0, padReleases = 0;
    for (const Game::ScriptEvent& e : g.host().Record().events) {
        using Kind = Game::ScriptEvent::Kind;
        if (e.kind == Kind::PadButton && e.padButton == PadButton::A && e.down)
            pressed = pressed || e.frame == pressedAt;
        if (e.kind == Kind::PadButton && !e.down) ++padReleases;
        if (e.kind == Kind::PadAxis && e.padAxis == PadAxis::LeftX && e.value < -0.99f)
            pushed = pushed || e.frame == pressedAt;
        if (e.kind == Kind::Focus) {
            ++focus;
            EXPECT_FALSE(e.down);
            EXPECT_EQ(e.frame, lostAt);
        }
    }
    EXPECT_TRUE(pressed);
    EXPECT_TRUE(pushed);
    EXPECT_EQ(focus, 1);
    EXPECT_EQ(padReleases, 0) << "the focus loss's releases are not recorded twice";
}
