// Screens of other shapes: the canvas widens on wide screens and letterboxes on narrow ones, the HUD's
// buttons stay on screen and apart at 16:9, 19.5:9 and 4:3, and full screen goes there and back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <set>
#include <string>

#include "enemies/Enemy.h"
#include "harness/TestGame.h"
#include "platform/backend/Screen.h"
#include "platform/backend/sdl/SdlWindow.h"
#include "platform/core/GameObject.h"
#include "platform/render/Button.h"
#include "platform/render/Camera.h"
#include "platform/render/Canvas.h"
#include "platform/render/CanvasSize.h"
#include "platform/render/DrawList.h"
#include "platform/render/SpriteRenderer.h"
#include "stage/RunDemoV2.h"

using Game::Status;
using Harness::TestGame;

namespace {

struct Placed {
    std::string name;
    Engine::Rect rect;  // canvas units
};

// Every active UI object's rect on screen that `keep` accepts, laid out as the renderer lays it out.
std::vector<Placed> UiRects(TestGame& g, const std::function<bool(Engine::GameObject&)>& keep) {
    std::vector<Placed> out;
    for (Engine::Canvas* canvas : Engine::CollectCanvases(g.world()))
        Engine::ForEachUiObject(*canvas, [&](Engine::GameObject& go) {
            if (!keep(go)) return;
            const Engine::Rect local = go.transform().LocalRect();
            const auto m = go.transform().LocalToWorld();
            const Engine::Vector2 a = m.Apply({local.x, local.y});
            const Engine::Vector2 b = m.Apply({local.x + local.width, local.y + local.height});
            out.push_back(
                {go.name(),
                 {std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y)}});
        });
    return out;
}

std::vector<Placed> Buttons(TestGame& g) {
    return UiRects(g, [](Engine::GameObject& go) { return go.GetComponent<Engine::Button>() != nullptr; });
}

// The one shown UI object of that name.
Engine::Rect UiRect(TestGame& g, const std::string& name) {
    const auto found = UiRects(g, [&](Engine::GameObject& go) { return go.name() == name; });
    EXPECT_EQ(found.size(), 1u) << name;
    return found.empty() ? Engine::Rect{} : found.front().rect;
}

// The hero's sprite on the canvas, through the world camera.
Engine::Rect HeroRect(TestGame& g) {
    Engine::GameObject* player = Engine::GameObject::Find("Player");
    const Engine::Camera* camera = Engine::Camera::Main();
    if (!player || !camera) return {};
    const Engine::Vector2 size =
        player->GetComponent<Engine::SpriteRenderer>()->size * camera->PixelsPerUnit();
    const Engine::Vector2 at = camera->WorldToScreenPoint(player->transform().position());
    (void)g;
    return {at.x - size.x / 2, at.y - size.y / 2, size.x, size.y};
}

bool Overlap(const Engine::Rect& a, const Engine::Rect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

}  // namespace

TEST(WideScreen, BattleButtonsStayOnScreenAndApartAtThreeShapes) {
    const struct {
        int w, h;
        float canvasWidth, inset;
    } screens[] = {{1920, 1080, 1920, 0}, {2340, 1080, 2340, 48}, {1440, 1080, 1920, 0}};
    for (const auto& s : screens) {
        auto options = Harness::HeadlessOptions(Status::HitBoss);
        options.screenWidth = s.w;
        options.screenHeight = s.h;
        TestGame g(options);
        g.RunFrames(60);  // the cover is gone: the pause button shows
        EXPECT_EQ(Engine::CanvasSize::Width(), s.canvasWidth) << s.w << "x" << s.h;
        const auto buttons = Buttons(g);
        ASSERT_GE(buttons.size(), 5u) << "the four arrows and the pause button";
        for (const Placed& p : buttons) {
            // Inside the screen and its safe margin.
            EXPECT_GE(p.rect.x, s.inset) << p.name << " at " << s.w << "x" << s.h;
            EXPECT_LE(p.rect.x + p.rect.width, s.canvasWidth - s.inset)
                << p.name << " at " << s.w << "x" << s.h;
            EXPECT_GE(p.rect.y, 0) << p.name;
            EXPECT_LE(p.rect.y + p.rect.height, 1080) << p.name;
            EXPECT_GE(std::min(p.rect.width, p.rect.height), 119.0f) << p.name << " is thumb-sized";
        }
        for (std::size_t i = 0; i < buttons.size(); ++i)
            for (std::size_t j = i + 1; j < buttons.size(); ++j)
                EXPECT_FALSE(Overlap(buttons[i].rect, buttons[j].rect))
                    << buttons[i].name << " and " << buttons[j].name << " at " << s.w << "x" << s.h;
        // The arrow cross goes to the real right edge of a wide screen.
        float right = 0;
        for (const Placed& p : buttons)
            right = std::max(right, p.rect.x + p.rect.width);
        EXPECT_GT(right, s.canvasWidth - 200) << s.w << "x" << s.h;
    }
}

// The world widens around its centre on a wide screen, so the battle's arrow row follows the world,
// not the canvas's left edge: the front arrow stays beside the hero instead of on top of him. The
// pause button keeps clear of the HUD panels of the run and the battle, and the corner groups (the
// enemy's shield bar included, which an enemy brings on a canvas of its own) sit inside the margin.
TEST(WideScreen, HudAndRowStayClearOfTheHeroAndEachOtherAtThreeShapes) {
    const struct {
        int w, h;
        float canvasWidth, inset;
    } screens[] = {{1920, 1080, 1920, 0}, {2340, 1080, 2340, 48}, {1440, 1080, 1920, 0}};
    for (const auto& s : screens) {
        const std::string at = std::to_string(s.w) + "x" + std::to_string(s.h);
        {
            auto options = Harness::HeadlessOptions(Status::HitBoss);
            options.screenWidth = s.w;
            options.screenHeight = s.h;
            TestGame g(options);
            g.RunFrames(60);
            const Engine::Rect hero = HeroRect(g);
            ASSERT_GT(hero.width, 0) << at;
            EXPECT_FALSE(Overlap(hero, UiRect(g, "FrontHighlight")))
                << "the front arrow covers the hero at " << at;
            for (const Placed& p : Buttons(g))
                EXPECT_FALSE(Overlap(hero, p.rect)) << p.name << " covers the hero at " << at;
            // The mistake flash covers the whole screen, the safe margin included.
            const Engine::Rect flash = UiRect(g, "MistakeVignette");
            EXPECT_LE(flash.x, 0) << at;
            EXPECT_GE(flash.x + flash.width, s.canvasWidth) << at;
            // The legend of a trick arrow shows under the HUD's top left group.
            Engine::Transform* legend = Engine::GameObject::Find("TrickLegend")->transform().Find("Card");
            ASSERT_NE(legend, nullptr);
            legend->gameObject().SetActive(true);
            const Engine::Rect pause = UiRect(g, "PauseButton");
            for (const char* panel : {"HeroHp", "ComboPanel", "BossHp", "EnemyAtkBar", "BreakBar", "Card"})
                EXPECT_FALSE(Overlap(pause, UiRect(g, panel))) << "pause and " << panel << " at " << at;
            // The boss's bars end at the same right edge, inside the margin.
            const Engine::Rect boss = UiRect(g, "BossHp");
            for (const char* bar : {"EnemyAtkBar", "BreakBar"}) {
                const Engine::Rect r = UiRect(g, bar);
                EXPECT_FLOAT_EQ(r.x + r.width, boss.x + boss.width) << bar << " at " << at;
            }
            EXPECT_FALSE(Overlap(hero, UiRect(g, "Card"))) << at;
            // The settings rows' labels keep off the panel's rounded border and their own controls.
            Engine::Transform* settings =
                Engine::GameObject::Find("PauseCanvas")->transform().Find("Settings");
            ASSERT_NE(settings, nullptr);
            settings->gameObject().SetActive(true);
            const Engine::Rect panel = UiRect(g, "Settings");
            const auto inRow = [&](Engine::GameObject& go) {
                const Engine::Transform* row = go.transform().parent();
                return row && row->parent() == settings && !row->gameObject().GetComponent<Engine::Button>();
            };
            const auto labels =
                UiRects(g, [&](Engine::GameObject& go) { return inRow(go) && go.name() == "Label"; });
            const auto controls = UiRects(g, [&](Engine::GameObject& go) {
                return inRow(go) && go.GetComponent<Engine::Button>() != nullptr;
            });
            EXPECT_EQ(labels.size(), 5u);
            for (const Placed& label : labels) {
                EXPECT_GE(label.rect.x, panel.x + 40) << at;
                for (const Placed& c : controls)
                    EXPECT_FALSE(Overlap(label.rect, c.rect)) << "a label and " << c.name << " at " << at;
            }
            settings->gameObject().SetActive(false);
            for (const char* corner : {"HeroHp", "PauseButton"})
                EXPECT_GE(UiRect(g, corner).x, s.inset + 48) << corner << " at " << at;
            EXPECT_LE(boss.x + boss.width, s.canvasWidth - s.inset - 40) << at;
        }
        {
            auto options = Harness::HeadlessOptions(Status::Run);
            options.screenWidth = s.w;
            options.screenHeight = s.h;
            TestGame g(options);
            g.RunFrames(60);
            const Engine::Rect pause = UiRect(g, "PauseButton");
            for (const char* panel : {"HpPanel", "DistancePanel", "ItemPanel"})
                EXPECT_FALSE(Overlap(pause, UiRect(g, panel))) << "pause and " << panel << " at " << at;
            // The run's corner groups line up with the battle's, inside the same margin.
            EXPECT_FLOAT_EQ(UiRect(g, "HpPanel").x, s.inset + 48) << at;
            EXPECT_FLOAT_EQ(pause.x, s.inset + 48) << at;
            const Engine::Rect item = UiRect(g, "ItemPanel");
            EXPECT_FLOAT_EQ(item.x + item.width, s.canvasWidth - s.inset - 48) << at;
        }
    }
}

// The tutorial's arrow buttons keep inside the safe margin too, and its dim still covers the screen.
TEST(WideScreen, TutorialButtonsStayInsideTheMargin) {
    auto options = Harness::HeadlessOptions(Status::Tutorial);
    options.screenWidth = 2340;
    options.screenHeight = 1080;
    TestGame g(options);
    g.RunFrames(120);
    const auto buttons = Buttons(g);
    ASSERT_EQ(buttons.size(), 4u);
    for (const Placed& p : buttons) {
        EXPECT_GE(p.rect.x, Engine::CanvasSize::kSafeMargin) << p.name;
        EXPECT_LE(p.rect.x + p.rect.width, 2340 - Engine::CanvasSize::kSafeMargin) << p.name;
    }
    const auto dims = UiRects(g, [](Engine::GameObject& go) {
        return go.name() == "Dim" && go.transform().parent() &&
               go.transform().parent()->gameObject().name() == "Tutorial";
    });
    ASSERT_EQ(dims.size(), 1u);
    EXPECT_LE(dims[0].rect.x, 0);
    EXPECT_GE(dims[0].rect.x + dims[0].rect.width, 2340);
}

// The tutorial's header, step count, lines and arrows keep clear of the run HUD dimmed behind them,
// and of each other, on each of the four steps at 16:9 and 19.5:9.
TEST(WideScreen, TutorialTextKeepsClearOfTheRunHudOnEveryStep) {
    for (const int width : {1920, 2340}) {
        auto options = Harness::HeadlessOptions(Status::Tutorial);
        options.screenWidth = width;
        options.screenHeight = 1080;
        TestGame g(options);
        g.RunFrames(2);
        std::vector<Placed> hud;
        for (const char* panel : {"HpPanel", "DistancePanel", "ItemPanel"})
            hud.push_back({panel, UiRect(g, panel)});
        // Each step's keys, as the steps expect them: up, left, down, then up and right.
        const Engine::KeyCode keys[] = {Engine::KeyCode::W, Engine::KeyCode::A, Engine::KeyCode::S,
                                        Engine::KeyCode::W};
        for (int step = 1; step <= 4; ++step) {
            const std::string at = std::to_string(width) + "x1080, step " + std::to_string(step);
            const auto shown = UiRects(g, [](Engine::GameObject& go) {
                static const std::set<std::string> names = {"Title",    "Count",  "Instruction",
                                                            "Subtitle", "Keys",   "KeysEn",
                                                            "Arrow",    "Arrow1", "Arrow2"};
                const Engine::Transform* parent = go.transform().parent();
                const bool inTutorial =
                    parent && (parent->gameObject().name() == "Tutorial" ||
                               (parent->parent() && parent->parent()->gameObject().name() == "Tutorial"));
                return inTutorial && names.count(go.name()) > 0;
            });
            ASSERT_GE(shown.size(), 7u) << at;
            for (std::size_t i = 0; i < shown.size(); ++i) {
                for (const Placed& panel : hud)
                    EXPECT_FALSE(Overlap(shown[i].rect, panel.rect))
                        << shown[i].name << " over " << panel.name << " at " << at;
                for (std::size_t j = i + 1; j < shown.size(); ++j)
                    EXPECT_FALSE(Overlap(shown[i].rect, shown[j].rect))
                        << shown[i].name << " and " << shown[j].name << " at " << at;
            }
            g.PressKey(keys[step - 1]);
            g.RunFrames(2);
        }
    }
}

// The fighting enemy, shield included, keeps clear of the arrow buttons on both stages at the three
// shapes, once it has come into place.
TEST(WideScreen, TheEnemyKeepsClearOfTheButtonsOnEachStage) {
    const struct { int w, h; } screens[] = {{1920, 1080}, {2340, 1080}, {1440, 1080}};
    for (const char* stage : {"level", "timed"}) {
        for (const auto& s : screens) {
            const std::string at =
                std::string(stage) + " at " + std::to_string(s.w) + "x" + std::to_string(s.h);
            auto options = Harness::HeadlessOptions(
                stage == std::string("level") ? std::optional(Status::HitBoss) : std::nullopt);
            options.stage = stage;
            options.screenWidth = s.w;
            options.screenHeight = s.h;
            TestGame g(options);
            for (int f = 0; f < 60 * 30 && Game::RunDemoV2::status != Status::HitBoss; ++f)
                g.RunFrames(1);
            g.RunSeconds(2);  // the enemy is in place
            ASSERT_EQ(Game::RunDemoV2::status, Status::HitBoss) << at;
            const Engine::Camera* camera = Engine::Camera::Main();
            Game::Enemy* enemy = g.Battle().enemy.Get();
            ASSERT_TRUE(camera && enemy) << at;
            const auto sprites = enemy->gameObject().GetComponentsInChildren<Engine::SpriteRenderer>();
            const float ppu = camera->PixelsPerUnit();
            for (const Engine::SpriteRenderer* sprite : sprites) {
                if (!sprite->IsActiveAndEnabled() || sprite->color.a <= 0) continue;
                const Engine::Vector2 size = sprite->DrawnSize() * ppu;
                const Engine::Vector3 scale = sprite->transform().lossyScale();
                const Engine::Vector2 c = camera->WorldToScreenPoint(sprite->transform().position());
                const float w = size.x * std::abs(scale.x), h = size.y * std::abs(scale.y);
                const Engine::Rect rect{c.x - w / 2, c.y - h / 2, w, h};
                for (const Placed& b : Buttons(g))
                    EXPECT_FALSE(Overlap(rect, b.rect))
                        << sprite->gameObject().name() << " of the enemy over " << b.name << " on the " << at;
            }
        }
    }
}

// Each stage's sky fills a 19.5:9 screen, and its run HUD keeps inside the safe margin.
TEST(WideScreen, EachStageFillsAWideScreen) {
    for (const char* stage : {"level", "timed"}) {
        auto options = Harness::HeadlessOptions(Status::Run);
        options.stage = stage;
        options.screenWidth = 2340;
        options.screenHeight = 1080;
        TestGame g(options);
        g.RunFrames(30);
        const Engine::Camera* camera = Engine::Camera::Main();
        ASSERT_NE(camera, nullptr) << stage;
        const Engine::Transform* sky = camera->transform().Find("Backdrop");
        ASSERT_NE(sky, nullptr) << stage;
        const Engine::Vector2 size = sky->gameObject().GetComponent<Engine::SpriteRenderer>()->size;
        EXPECT_GE(size.x * camera->PixelsPerUnit(), 2340) << stage;
        EXPECT_GE(size.y * camera->PixelsPerUnit(), 1080) << stage;
        EXPECT_GE(UiRect(g, "HpPanel").x, Engine::CanvasSize::kSafeMargin) << stage;
    }
}

// A display that cannot be reached when the window opens (DisplayAvailable may have said yes a moment
// before) makes SDL start its driver without a display: the window must fail, not play on unseen.
TEST(WideScreen, AWindowWithoutADisplayFailsInsteadOfPlayingUnseen) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP()
        << "SDL's probe of the video drivers starts D-Bus, whose own allocations LeakSanitizer reports";
#endif
    const auto keep = [](const char* name) {
        const char* v = std::getenv(name);
        return v ? std::optional<std::string>(v) : std::nullopt;
    };
    const auto driver = keep("SDL_VIDEODRIVER"), display = keep("DISPLAY"), wayland = keep("WAYLAND_DISPLAY");
    unsetenv("SDL_VIDEODRIVER");
    unsetenv("WAYLAND_DISPLAY");
    setenv("DISPLAY", ":65001", 1);  // no server there
    std::string failure;
    try {
        Engine::SdlWindow window;
    } catch (const std::exception& e) {
        failure = e.what();
    }
    const auto restore = [](const char* name, const std::optional<std::string>& v) {
        if (v)
            setenv(name, v->c_str(), 1);
        else
            unsetenv(name);
    };
    restore("SDL_VIDEODRIVER", driver);
    restore("DISPLAY", display);
    restore("WAYLAND_DISPLAY", wayland);
    if (failure.find("SDL video cannot start") != std::string::npos)
        GTEST_SKIP() << "this SDL has no driver to fall back on: " << failure;
    EXPECT_NE(failure.find("no display to show the window on"), std::string::npos) << failure;
}

// F11 twice puts the window back as it was. SDL's offscreen video driver gives a window without a
// display or window manager, like Xvfb.
TEST(WideScreen, FullScreenTwiceRestoresTheWindow) {
    // SDL's dummy video driver: a real SDL window without a display. (The offscreen driver loads the
    // EGL driver, whose own allocations LeakSanitizer reports once the library is unloaded.)
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    std::unique_ptr<Engine::SdlWindow> window;
    try {
        window = std::make_unique<Engine::SdlWindow>();
    } catch (const std::exception& e) {
        unsetenv("SDL_VIDEODRIVER");
        GTEST_SKIP() << "no SDL window here: " << e.what();
    }
    int w0 = 0, h0 = 0;
    window->WindowSize(w0, h0);
    window->ToggleFullscreen();
    EXPECT_TRUE(window->FullScreen());
    EXPECT_TRUE(Engine::Screen::FullScreen());
    window->ToggleFullscreen();
    EXPECT_FALSE(window->FullScreen());
    int w1 = 0, h1 = 0;
    window->WindowSize(w1, h1);
    EXPECT_EQ(w1, w0);
    EXPECT_EQ(h1, h0);
    window.reset();
    unsetenv("SDL_VIDEODRIVER");
}

// The canvases and safe areas are fitted to the screen before every draw: fitted again to the same
// screen they keep the UI's remembered world values (nothing is laid out anew), and a new screen
// shape still moves the UI.
TEST(WideScreen, FittingTheSameScreenAgainLeavesTheUiAsItWas) {
    TestGame g(Harness::HeadlessOptions(Status::HitBoss));
    g.RunFrames(60);
    Engine::DrawList list;
    Engine::BuildDrawList(g.world(), list);
    std::vector<std::pair<Engine::Transform*, std::uint64_t>> versions;
    for (Engine::Canvas* canvas : Engine::CollectCanvases(g.world()))
        Engine::ForEachUiObject(*canvas, [&](Engine::GameObject& go) {
            versions.emplace_back(&go.transform(), go.transform().WorldVersion());
        });
    ASSERT_GT(versions.size(), 20u);
    const Engine::Rect before = UiRect(g, "PauseButton");
    Engine::BuildDrawList(g.world(), list);
    Engine::BuildDrawList(g.world(), list);
    for (const auto& [t, version] : versions)
        EXPECT_EQ(t->WorldVersion(), version) << t->gameObject().name();
    Engine::CanvasSize::SetScreen(2340, 1080);
    Engine::BuildDrawList(g.world(), list);
    const Engine::Rect after = UiRect(g, "PauseButton");
    EXPECT_GT(after.x, before.x) << "the pause button moves inside the wide screen's safe margin";
    std::size_t moved = 0;
    for (const auto& [t, version] : versions)
        moved += t->WorldVersion() != version;
    EXPECT_GT(moved, versions.size() / 2);
    Engine::CanvasSize::SetScreen(1920, 1080);
}
