// Pure mappings of the render side: letterboxing, the camera, line breaking, the texture cache.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "RenderScene.h"
#include "platform/backend/sdl/LruCache.h"
#include "platform/render/Camera.h"
#include "platform/render/CanvasSize.h"
#include "platform/render/Letterbox.h"
#include "platform/render/TextWrap.h"

namespace RenderTest {
namespace {

TEST(RenderLetterbox, WindowPixelsMapToReferencePixels) {
    const struct {
        int w, h;
        Vector2 window, reference;
    } cases[] = {
        {1280, 720, {0, 0}, {0, 1080}},             // same aspect: no bars, y flips
        {1280, 720, {640, 360}, {960, 540}},        //
        {1280, 720, {1280, 720}, {1920, 0}},        //
        {1000, 1000, {500, 218.75f}, {960, 1080}},  // bars above and below
        {1000, 1000, {0, 781.25f}, {0, 0}},         //
        {1000, 1000, {500, 100}, {960, 1308}},      // in the top bar: above the screen
        {3000, 1080, {540, 1080}, {540, 0}},        // wider: the canvas widens, no bars
        {1170, 540, {1170, 0}, {2340, 1080}},       // 19.5:9: 2340 canvas units across
        {1920, 1080, {10, 20}, {10, 1060}},         //
    };
    for (const auto& c : cases) {
        const Letterbox box = Letterbox::Fit(c.w, c.h);
        const Vector2 r = box.WindowToReference(c.window);
        EXPECT_NEAR(r.x, c.reference.x, 1e-3) << c.w << "x" << c.h;
        EXPECT_NEAR(r.y, c.reference.y, 1e-3) << c.w << "x" << c.h;
        const Vector2 back = box.ReferenceToWindow(r);
        EXPECT_NEAR(back.x, c.window.x, 1e-3);
        EXPECT_NEAR(back.y, c.window.y, 1e-3);
        const Vector2 m = box.ReferenceToWindowMatrix().Apply(r);
        EXPECT_NEAR(m.x, c.window.x, 1e-3);
        EXPECT_NEAR(m.y, c.window.y, 1e-3);
    }
}

class RenderCamera : public RenderScene {};

TEST_F(RenderCamera, MainPrefersTheTaggedActiveCameraAndMapsUnitsToPixels) {
    Camera* first = world.CreateObject("First")->AddComponent<Camera>();
    GameObject* tagged = world.CreateObject("Tagged");
    tagged->SetTag("MainCamera");
    Camera* main = tagged->AddComponent<Camera>();
    EXPECT_EQ(Camera::Main(), main);
    tagged->SetActive(false);
    EXPECT_EQ(Camera::Main(), first);

    first->transform().SetPosition({3, 1, -10});
    first->orthographicSize = 2.7f;  // 200 px per unit
    const Vector2 p = first->WorldToScreenPoint({4, 0.5f, 0});
    EXPECT_NEAR(p.x, 1160, 1e-3);
    EXPECT_NEAR(p.y, 440, 1e-3);
    const Vector3 w = first->ScreenToWorldPoint({1160, 440});
    EXPECT_NEAR(w.x, 4, 1e-4);
    EXPECT_NEAR(w.y, 0.5f, 1e-4);
}

// Main keeps its answer between calls: every change that can give another answer must be seen, each
// asked right after the answer was kept.
TEST_F(RenderCamera, MainFollowsEveryChangeThatGivesAnotherAnswer) {
    Camera* first = world.CreateObject("First")->AddComponent<Camera>();
    GameObject* second = world.CreateObject("Second");
    Camera* other = second->AddComponent<Camera>();
    ASSERT_EQ(Camera::Main(), first);

    second->SetTag("MainCamera");
    EXPECT_EQ(Camera::Main(), other) << "tag given";
    second->SetTag("Untagged");
    EXPECT_EQ(Camera::Main(), first) << "tag taken";

    first->SetEnabled(false);
    EXPECT_EQ(Camera::Main(), other) << "disabled";
    first->SetEnabled(true);
    EXPECT_EQ(Camera::Main(), other) << "enabled again: listed after the other";
    second->SetActive(false);
    EXPECT_EQ(Camera::Main(), first) << "object deactivated";
    second->SetActive(true);
    EXPECT_EQ(Camera::Main(), first) << "object active again";

    GameObject* third = world.CreateObject("Third");
    third->SetTag("MainCamera");
    Camera* tagged = third->AddComponent<Camera>();
    EXPECT_EQ(Camera::Main(), tagged) << "a tagged camera added";
    world.Destroy(tagged);  // requested: the camera lives on until the end of the frame
    EXPECT_EQ(Camera::Main(), first) << "destroy requested";
    world.Destroy(first);
    EXPECT_EQ(Camera::Main(), other) << "destroy requested of the first";
    world.DestroyImmediate(second);
    EXPECT_EQ(Camera::Main(), nullptr) << "the last destroyed";
}

// The answer is the current World's, and a camera belongs to the World its scene is in.
TEST_F(RenderCamera, MainFollowsTheCurrentWorldAndItsScenes) {
    Camera* here = world.CreateObject("Here")->AddComponent<Camera>();
    Transform& home = world.CreateObject("Home")->transform();
    ASSERT_EQ(Camera::Main(), here);
    {
        World newer;
        newer.SetBuildList({"code", "more"});
        newer.SetSceneLoader([](Scene& scene, const std::string& path) {
            GameObject* go = scene.CreateObject("There");
            if (path == "more") go->SetTag("MainCamera");
            go->AddComponent<Camera>();
        });
        EXPECT_EQ(Camera::Main(), nullptr) << "a newer World with no scene";
        newer.LoadSceneNow(0);
        Camera* there = Camera::Main();
        ASSERT_NE(there, nullptr) << "its scene loaded";
        EXPECT_NE(there, here);
        // A camera of the older World moved into the newer one's scene takes the lead when tagged.
        here->gameObject().SetTag("MainCamera");
        EXPECT_EQ(Camera::Main(), there) << "tagged, but in the other World";
        here->transform().SetParent(&there->transform());
        EXPECT_EQ(Camera::Main(), here) << "moved into this World's scene";
        here->transform().SetParent(&home);
        EXPECT_EQ(Camera::Main(), there) << "moved back out";
        newer.LoadSceneNow(1);
        Camera* more = Camera::Main();
        EXPECT_TRUE(more && more != there && more != here) << "a scene with a tagged camera loaded";
    }
    EXPECT_EQ(Camera::Main(), here) << "the newer World gone";
}

// Readers keep the view with its number: the number must move with every change of the matrix, and
// only then.
TEST_F(RenderCamera, ViewVersionMovesWithTheMatrixAndOnlyThen) {
    Camera* cam = world.CreateObject("Cam")->AddComponent<Camera>();
    const auto expectView = [&](const char* when) {
        const Affine2D want = cam->WorldToScreenMatrix();
        cam->ViewVersion();
        const Affine2D& got = cam->View();
        EXPECT_EQ(got.a, want.a) << when;
        EXPECT_EQ(got.d, want.d) << when;
        EXPECT_EQ(got.tx, want.tx) << when;
        EXPECT_EQ(got.ty, want.ty) << when;
    };
    std::uint64_t seen = cam->ViewVersion();
    expectView("first read");
    EXPECT_EQ(cam->ViewVersion(), seen) << "nothing changed";
    cam->transform().SetLocalEulerZ(30);
    EXPECT_EQ(cam->ViewVersion(), seen) << "a turn leaves the view as it was";

    const struct {
        const char* change;
        std::function<void()> apply;
    } changes[] = {
        {"moved",
         [&] {
             cam->transform().SetPosition({2, -1, -10});
         }},
        {"parent moved",
         [&] {
             GameObject* rig = world.CreateObject("Rig");
             cam->transform().SetParent(&rig->transform());
             cam->ViewVersion();
             rig->transform().SetPosition({5, 5, 0});
         }},
        {"zoomed", [&] { cam->orthographicSize = 3; }},
        {"wider screen", [&] { CanvasSize::SetScreen(2340, 1080); }},
        {"screen back", [&] { CanvasSize::SetScreen(1920, 1080); }},
    };
    for (const auto& c : changes) {
        seen = cam->ViewVersion();
        c.apply();
        EXPECT_NE(cam->ViewVersion(), seen) << c.change;
        expectView(c.change);
    }

    // A camera made after this one never repeats a number this one gave.
    Camera* other = world.CreateObject("Other")->AddComponent<Camera>();
    EXPECT_NE(other->ViewVersion(), cam->ViewVersion());
    // One never enabled still reads its pose every time.
    GameObject* off = world.CreateObject("Off");
    off->SetActive(false);
    Camera* idle = off->AddComponent<Camera>();
    seen = idle->ViewVersion();
    idle->transform().SetPosition({1, 2, 0});
    EXPECT_NE(idle->ViewVersion(), seen);
}

TEST(RenderTextWrap, BreaksAtSpacesAndAroundChineseButNotBeforeClosingPunctuation) {
    // One unit per character, so widths read as character counts.
    const TextMeasure count = [](std::string_view s) {
        float n = 0;
        for (unsigned char c : s)
            n += (c & 0xC0) != 0x80;
        return n;
    };
    using Lines = std::vector<std::string>;
    const struct {
        const char* text;
        float width;
        Lines lines;
    } cases[] = {
        {"hello big world", 9, {"hello big", "world"}},
        {"測試中文字", 2, {"測試", "中文", "字"}},
        {"測試，好", 2, {"測", "試，", "好"}},
        {"Go 測試", 3, {"Go", "測試"}},
        {"abcdefgh", 3, {"abc", "def", "gh"}},  // a word too wide alone is cut
        {"a\n\nb c", 0, {"a", "", "b c"}},      // no width: only line breaks
        {"a b\nc", 9, {"a b", "c"}},
        {"", 5, {""}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WrapText(c.text, c.width, count), c.lines) << c.text;
}

TEST(RenderLruCache, EvictsLeastRecentlyUsedPastCountOrCost) {
    LruCache<int, std::unique_ptr<int>> cache(3, 100);
    for (int i = 0; i < 3; ++i)
        cache.Insert(i, std::make_unique<int>(i), 10);
    ASSERT_NE(cache.Find(0), nullptr);  // 0 is now the freshest
    cache.Insert(3, std::make_unique<int>(3), 10);
    EXPECT_EQ(cache.Find(1), nullptr);
    EXPECT_NE(cache.Find(0), nullptr);              // order now: 0, 3, 2
    cache.Insert(4, std::make_unique<int>(4), 85);  // over cost: the oldest go until it fits
    EXPECT_EQ(cache.size(), 2u);
    EXPECT_NE(cache.Find(0), nullptr);
    EXPECT_EQ(cache.Find(3), nullptr);
    EXPECT_EQ(**cache.Find(4), 4);
    cache.Insert(5, std::make_unique<int>(5), 500);  // too big alone: kept, the rest evicted
    EXPECT_EQ(cache.size(), 1u);
    EXPECT_EQ(cache.cost(), 500u);
}

}  // namespace
}  // namespace RenderTest
