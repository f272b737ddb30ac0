// The floating damage numbers: a label kept over its world point and lifted to its lane, whatever
// moves (the point, the camera's view, the label itself, the lift), frame after frame.
#include <gtest/gtest.h>

#include <vector>

#include "battle/StackedLabel.h"
#include "battle/WorldLabel.h"
#include "harness/TestGame.h"
#include "platform/render/Camera.h"
#include "platform/render/CanvasSize.h"

using Game::StackedLabel;
using Game::WorldLabel;
using Harness::TestGame;

namespace {

struct Number {
    Engine::GameObject* root;
    WorldLabel* placer;
    StackedLabel* stack;
};

// Where the label belongs: over its point in the main camera's view, its lane's line heights higher.
void ExpectInPlace(const Number& n, const char* when) {
    const Engine::Vector2 at = Engine::Camera::Main()->WorldToScreenPoint(n.placer->anchor->position());
    const Engine::Vector3 p = n.placer->transform().position();
    EXPECT_NEAR(p.x, at.x, 1e-3) << when;
    EXPECT_NEAR(p.y, at.y + n.stack->lineHeight * static_cast<float>(n.stack->Lane()), 1e-3) << when;
}

}  // namespace

TEST(FloatingLabel, StaysOverItsPointInItsLaneWhateverMoves) {
    TestGame g;
    g.RunFrames(1);
    std::vector<Number> numbers;
    for (int i = 0; i < 3; ++i) {
        Engine::GameObject* root = Engine::Instantiate(g.Battle().JumpDmg);
        root->transform().SetPosition({1.5f * static_cast<float>(i), 1, 0});
        numbers.push_back({root, root->GetComponentInChildren<WorldLabel>(true),
                           root->GetComponentInChildren<StackedLabel>(true)});
        ASSERT_TRUE(numbers.back().placer && numbers.back().stack);
    }
    const auto expectAll = [&](const char* when) {
        for (const Number& n : numbers)
            ExpectInPlace(n, when);
    };
    g.RunFrames(1);
    ASSERT_EQ(numbers[2].stack->Lane(), 2);
    expectAll("placed");
    g.RunFrames(5);
    expectAll("nothing moved for a while: the lift is not applied again");

    numbers[1].root->transform().SetPosition({-2, 3, 0});
    g.RunFrames(1);
    expectAll("a number moved");
    // A point that is not the label's own number: it moves alone.
    Engine::GameObject* point = Engine::Instantiate(g.Battle().JumpDmg);
    point->transform().SetPosition({4, 2, 0});
    g.RunFrames(1);
    numbers[0].placer->anchor = &point->transform();
    g.RunFrames(1);
    expectAll("another point");
    point->transform().SetPosition({-1, 0.5f, 0});
    g.RunFrames(1);
    expectAll("the other point moved");

    numbers[2].placer->transform().SetPosition({0, 0, 0});
    g.RunFrames(1);
    expectAll("the label itself was moved away");

    numbers[2].stack->lineHeight = -20;
    g.RunFrames(1);
    expectAll("the lift changed");
    g.RunFrames(3);
    expectAll("and stays");

    Engine::Camera& cam = *Engine::Camera::Main();
    cam.orthographicSize *= 1.25f;
    g.RunFrames(1);
    expectAll("the camera zoomed");
    cam.orthographicSize /= 1.25f;
    cam.transform().SetPosition(cam.transform().position() + Engine::Vector3{0.75f, -0.5f, 0});
    g.RunFrames(1);
    expectAll("the camera moved");

    Engine::CanvasSize::SetScreen(2340, 1080);
    g.RunFrames(1);
    expectAll("the screen widened");
    Engine::CanvasSize::SetScreen(1920, 1080);
    g.RunFrames(1);
    expectAll("the screen narrowed again");

    // Another camera takes over: the numbers follow its view, though the old one stays as it was.
    Engine::GameObject* other = g.world().CreateObject("OtherCamera");
    Engine::Camera* second = other->AddComponent<Engine::Camera>();
    second->orthographicSize = cam.orthographicSize;
    other->transform().SetPosition(cam.transform().position() + Engine::Vector3{-1, 0.25f, 0});
    cam.gameObject().SetActive(false);
    g.RunFrames(1);
    ASSERT_EQ(Engine::Camera::Main(), second);
    expectAll("another camera");
}
