// Bezier flight: the curve's points, the launch a frame later, the flight in the plane z = 0 with
// the facing toward the target, and its end.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "frame/MoveHelper.h"
#include "harness/TestGame.h"
#include "platform/core/Log.h"

namespace {

using Engine::Vector3;
using Game::MoveHelper;
using Harness::TestGame;

void ExpectNear(Vector3 got, Vector3 want, float eps = 1e-3f) {
    EXPECT_NEAR(got.x, want.x, eps);
    EXPECT_NEAR(got.y, want.y, eps);
    EXPECT_NEAR(got.z, want.z, eps);
}

TEST(MoveHelper, GetBezierPointTable) {
    const Vector3 s{0, 0, 0}, c{4, 8, 2}, e{10, 2, -4};
    struct Case {
        float t;
        Vector3 want;
    };
    const Case cases[] = {
        {0, s},
        {1, e},
        {0.5f, {0.25f * 0 + 0.5f * 4 + 0.25f * 10, 0.5f * 8 + 0.25f * 2, 0.5f * 2 + 0.25f * -4}},
        {2, {1 * 0 + -4.0f * 4 + 4 * 10, -4.0f * 8 + 4 * 2, -4.0f * 2 + 4 * -4}},  // not clamped
        {-1, {4 * 0 + -4.0f * 4 + 1 * 10, -4.0f * 8 + 1 * 2, -4.0f * 2 + 1 * -4}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.t);
        ExpectNear(MoveHelper::GetBezierPoint(k.t, s, c, e), k.want, 1e-5f);
    }
}

class Flight : public ::testing::Test {
  protected:
    Flight() {
        // The stage places one MoveHelper with its ease curve; a straight one makes times readable.
        EXPECT_TRUE(MoveHelper::instance);
        EXPECT_FALSE(MoveHelper::instance->AnimationCurves().empty());
        MoveHelper::instance->AnimationCurves().at(0) = Engine::AnimationCurve::Linear();
        missile = g.world().CreateObject("Missile");
        target = g.world().CreateObject("Target");
    }
    Vector3 At() const { return missile->transform().position(); }
    // The up axis should point from the missile at the target.
    void ExpectFacing() const {
        const Vector3 d = target->transform().position() - At();
        const float a = std::atan2(d.y, d.x),
                    b = std::atan2(missile->transform().up().y, missile->transform().up().x);
        EXPECT_NEAR(std::remainder(a - b, 2 * 3.14159265f), 0, 1e-3f);
    }

    // A failing flight would show as a tween callback error or an escaped task error naming it.
    void ExpectNoFlightErrors() {
        for (const auto& l : g.world().logLines()) {
            EXPECT_EQ(l.text.find("tween callback"), std::string::npos) << l.text;
            EXPECT_EQ(l.text.find("MoveHelper"), std::string::npos) << l.text;
        }
    }

    TestGame g;
    Engine::GameObject* missile = nullptr;
    Engine::GameObject* target = nullptr;
};

TEST_F(Flight, LaunchesNextFrameFliesTheArcInZZeroAndFacesTheTarget) {
    missile->transform().SetPosition({0, 0, 3});
    target->transform().SetPosition({10, 0, 0});
    int landed = 0;
    Engine::Task<> launch = MoveHelper::StarMoveBezierPoiot(*missile, *target, 1.0f, 4.0f, [&] { ++landed; });
    EXPECT_FALSE(launch.IsDone());
    g.RunFrames(1);
    EXPECT_TRUE(launch.IsDone());  // launched, not landed
    EXPECT_FLOAT_EQ(At().z, 3);    // the tween's first update comes with the next frame
    g.RunFrames(1);
    EXPECT_FLOAT_EQ(At().z, 0);
    g.RunFrames(29);              // 0.5 s of the flight
    ExpectNear(At(), {5, 2, 0});  // the midpoint lifted by half the offset
    ExpectFacing();
    target->transform().SetPosition({10, 6, 0});  // moving the target turns the missile, not its path
    g.RunFrames(15);
    const Vector3 p = MoveHelper::GetBezierPoint(0.75f, {0, 0, 3}, {5, 4, 1.5f}, {10, 0, 0});
    ExpectNear(At(), {p.x, p.y, 0});
    ExpectFacing();
    EXPECT_EQ(landed, 0);
    g.RunFrames(15);
    EXPECT_EQ(landed, 1);
    ExpectNear(At(), {10, 0, 0});
    g.RunFrames(10);
    EXPECT_EQ(landed, 1);
}

TEST_F(Flight, WithoutLiftTheFlightIsAStraightLineAndEndsSilentlyWithoutAHandler) {
    missile->transform().SetPosition({-4, 1, 0});
    target->transform().SetPosition({6, 1, 0});
    MoveHelper::StarMoveBezierPoiot(*missile, *target, 0.5f, 0, nullptr).Forget();
    g.RunFrames(1);
    for (int i = 0; i < 40; ++i) {
        g.RunFrames(1);
        EXPECT_FLOAT_EQ(At().y, 1);
        EXPECT_FLOAT_EQ(At().z, 0);
    }
    ExpectNear(At(), {6, 1, 0});
    ExpectNoFlightErrors();
}

TEST_F(Flight, ADestroyedMissileEndsItsFlightWithoutLanding) {
    target->transform().SetPosition({8, 0, 0});
    int landed = 0;
    MoveHelper::StarMoveBezierPoiot(*missile, *target, 0.5f, 2, [&] { ++landed; }).Forget();
    g.RunFrames(10);
    Engine::Destroy(missile);
    g.RunFrames(40);
    EXPECT_EQ(landed, 0);
    ExpectNoFlightErrors();
}

}  // namespace
