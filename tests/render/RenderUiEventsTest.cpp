// The UI event system: which button a pointer reaches, and how a press becomes a click.
#include <gtest/gtest.h>

#include "RenderScene.h"
#include "platform/input/Input.h"
#include "platform/render/Button.h"
#include "platform/render/Image.h"
#include "platform/render/UiEventSystem.h"

namespace RenderTest {
namespace {

class RenderUiEvents : public RenderScene {
  protected:
    RenderUiEvents() : events(world.Add<UiEventSystem>()) {
        Transform& canvas = NewCanvas("Canvas");
        back = Button(canvas, "Back", {400, 400}, {200, 200});  // x 300..500
        Ui("Icon", back->transform(), {-75, 0}, {40, 40})
            ->AddComponent<Image>();                              // a child image at (325, 400)
        front = Button(canvas, "Front", {450, 400}, {200, 200});  // x 350..550, later: on top
        Ui("Decor", canvas, {450, 400}, {100, 100})->AddComponent<Image>()->raycastTarget = false;
        // Turned a quarter: the child's 100x40 rect stands upright at (1200, 600): x 1180..1220, y 550..650.
        GameObject* panel = Ui("Panel", canvas, {1200, 500}, {10, 10}, 90);
        Button(panel->transform(), "Tilted", {100, 0}, {100, 40});
        Button(canvas, "Blocked", {1600, 300}, {200, 200});
        Ui("Shield", canvas, {1600, 300}, {100, 100})->AddComponent<Image>();
        Button(canvas, "Off", {200, 900}, {100, 100})->interactable = false;
        Button(canvas, "Hidden", {600, 900}, {100, 100})->gameObject().SetActive(false);
        front->AddListener([this] { ++clicks; });
    }

    Engine::Button* Button(Transform& parent, const char* name, Vector2 at, Vector2 size) {
        GameObject* go = Ui(name, parent, at, size);
        go->AddComponent<Image>();
        return go->AddComponent<Engine::Button>();
    }
    void Frame() { world.Frame(1.0 / 60); }

    UiEventSystem& events;
    Engine::Button* back = nullptr;
    Engine::Button* front = nullptr;
    int clicks = 0;
};

TEST_F(RenderUiEvents, PointerReachesTheTopmostHitButton) {
    const struct {
        Vector2 at;
        const char* button;  // "" for none
    } cases[] = {
        {{420, 400}, "Front"},                            // both cover it: the later one is on top
        {{320, 400}, "Back"},                             // through the child image to its button
        {{310, 320}, "Back"},     {{450, 400}, "Front"},  // the decoration is no raycast target
        {{1200, 640}, "Tilted"},                          // inside the turned rect only
        {{1240, 600}, ""},                                // inside the rect as it would be unturned
        {{1600, 300}, ""},                                // an image in front shields the button
        {{1680, 300}, "Blocked"}, {{200, 900}, ""},       // not interactable
        {{600, 900}, ""},                                 // inactive
        {{960, 540}, ""},
    };
    for (const auto& c : cases) {
        Engine::Button* b = UiEventSystem::ButtonAt(c.at);
        EXPECT_EQ(b ? b->gameObject().name() : std::string(), c.button) << "at " << c.at.x << ", " << c.at.y;
    }
}

TEST_F(RenderUiEvents, PressOnAButtonIsCapturedAndClicksOnlyWhenReleasedOverIt) {
    Input& input = world.Get<Engine::Input>();
    input.QueueMouseButton(true, {450, 400});
    Frame();
    EXPECT_FALSE(input.MouseDown()) << "the game must not see a press that went to a button";
    EXPECT_TRUE(front->IsPressed());
    EXPECT_EQ(clicks, 0);
    input.QueueMouseButton(false, {460, 410});
    Frame();
    EXPECT_FALSE(input.MouseUp());
    EXPECT_FALSE(front->IsPressed());
    EXPECT_EQ(clicks, 1);

    // Dragged off before release: no click.
    input.QueueMouseButton(true, {450, 400});
    Frame();
    input.QueueMouseButton(false, {900, 900});
    Frame();
    EXPECT_EQ(clicks, 1);

    // Off any button the game sees the press.
    input.QueueMouseButton(true, {900, 900});
    Frame();
    EXPECT_TRUE(input.MouseDown());
    input.QueueMouseButton(false, {900, 900});
    Frame();

    // A finger on the button is hidden from the game's touches while held.
    input.QueueTouch(3, {450, 400}, TouchPhase::Began);
    Frame();
    EXPECT_TRUE(input.VisibleTouches().empty());
    input.QueueTouch(3, {450, 400}, TouchPhase::Ended);
    Frame();
    EXPECT_EQ(clicks, 2);
}

TEST_F(RenderUiEvents, ClickByNameFindsOnlyActiveButtons) {
    EXPECT_TRUE(UiEventSystem::Click("Front"));
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(UiEventSystem::Click("Hidden"));
    EXPECT_FALSE(UiEventSystem::Click("Decor"));
    EXPECT_FALSE(UiEventSystem::Click("Nobody"));
    front->interactable = false;
    EXPECT_TRUE(UiEventSystem::Click("Front")) << "it exists, the click just does nothing";
    EXPECT_EQ(clicks, 1);
}

}  // namespace
}  // namespace RenderTest
