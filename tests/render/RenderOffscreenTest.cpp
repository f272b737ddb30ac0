// Frames drawn by the offscreen SDL device through a real World, saved as PNG and read back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <tuple>
#include <vector>

#include "RenderScene.h"
#include "platform/backend/sdl/PngImage.h"
#include "platform/backend/sdl/SdlRenderDevice.h"
#include "platform/render/Camera.h"
#include "platform/render/DrawList.h"
#include "platform/render/Image.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/Text.h"

namespace RenderTest {
namespace {

constexpr Rgba8 kSky{27, 42, 73, 255};  // #1B2A49, the camera's background
constexpr Rgba8 kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255};

::testing::AssertionResult Near(Rgba8 got, Rgba8 want, int tolerance = 3) {
    const auto off = [&](int a, int b) { return std::abs(a - b) > tolerance; };
    if (off(got.r, want.r) || off(got.g, want.g) || off(got.b, want.b))
        return ::testing::AssertionFailure()
               << "got (" << +got.r << ", " << +got.g << ", " << +got.b << "), want (" << +want.r << ", "
               << +want.g << ", " << +want.b << ")";
    return ::testing::AssertionSuccess();
}

// Sprites added straight to the world pass, case by case: a translucent gradient placed, turned,
// mirrored, tinted and cropped.
struct SpriteCase {
    Vector2 at, size;
    float degrees, scaleX;
    Color color;
    bool additive;
    float shown;  // the part of its width drawn, from the left
};
class SpriteItems final : public Service, public WorldDrawSource {
  public:
    explicit SpriteItems(std::vector<SpriteCase> cases) : cases_(std::move(cases)) {}
    void AppendDrawItems(const Affine2D&, std::vector<DrawItem>& items) const override {
        for (const SpriteCase& c : cases_) {
            DrawItem item;
            item.kind = DrawItem::Kind::Sprite;
            item.toScreen = Affine2D::Trs(c.at, c.degrees, {c.scaleX, 1});
            item.rect = {-c.size.x / 2, -c.size.y / 2, c.size.x, c.size.y};
            item.visible = item.rect;
            item.visible.width *= c.shown;
            item.color = c.color;
            item.sprite = sprite_.get();
            item.additive = c.additive;
            items.push_back(item);
        }
    }

  private:
    std::vector<SpriteCase> cases_;
    std::shared_ptr<SpriteAsset> sprite_ = std::make_shared<SpriteAsset>(SpriteAsset::FromText(
        R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="64" height="48"><defs>
<linearGradient id="g" x1="0" y1="0" x2="1" y2="1"><stop offset="0" stop-color="#FF8000" stop-opacity="0.2"/>
<stop offset="1" stop-color="#20C0FF" stop-opacity="1"/></linearGradient></defs>
<rect width="64" height="48" fill="url(#g)"/><circle cx="20" cy="20" r="12" fill="#FFFFFF" fill-opacity="0.6"/>
</svg>)svg",
        "test/gradient.svg"));
};

class RenderOffscreen : public RenderScene {
  protected:
    RenderOffscreen() {
        device = SdlRenderDevice::CreateOffscreen();
        world.renderer = device.get();
        GameObject* cam = world.CreateObject("Camera");
        cam->SetTag("MainCamera");
        Color::FromHex("#1B2A49", cam->AddComponent<Camera>()->backgroundColor);
    }
    ~RenderOffscreen() override {
        std::error_code ec;
        std::filesystem::remove_all(shots_, ec);
    }

    std::string TempPng(const std::string& name) {
        std::filesystem::create_directories(shots_);
        return (shots_ / name).string();
    }
    PngImage Shot(const std::string& name) {
        const std::string path = TempPng(name);
        std::filesystem::remove(path);
        device->RequestCapture(path);
        world.Frame(1.0 / 60);
        return PngImage::Load(path);
    }
    // The pixel at reference point (x, y), y up from the bottom of the screen.
    static Rgba8 At(const PngImage& img, int x, int y) { return img.At(x, 1079 - y); }
    struct Difference {
        int differing = 0;  // pixels where the frames differ
        int drawn = 0;      // pixels of the second that are not the sky
    };
    static Difference Compare(const PngImage& a, const PngImage& b) {
        Difference d;
        for (int y = 0; y < 1080; ++y)
            for (int x = 0; x < 1920; ++x) {
                d.differing += At(a, x, y) != At(b, x, y);
                d.drawn += At(b, x, y) != kSky;
            }
        return d;
    }
    // The quadrants sprite as a tinted UI image, turned and mirrored as asked.
    Image* QuadrantsImage(Transform& canvas, Vector2 at, Vector2 size, Color c, float degrees, float scaleX) {
        GameObject* go = Ui("Image", canvas, at, size, degrees);
        go->transform().SetLocalScale({scaleX, 1, 1});
        auto* img = go->AddComponent<Image>();
        img->sprite = Quadrants();
        img->SetColor(c);
        return img;
    }

    struct Box {
        int minX = INT_MAX, minY = INT_MAX, maxX = INT_MIN, maxY = INT_MIN, count = 0;
    };
    // Bright pixels (text is white here) inside the reference rect [x0, x1) x [y0, y1), y up.
    static Box BrightIn(const PngImage& img, int x0, int y0, int x1, int y1) {
        Box b;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (const Rgba8 p = At(img, x, y); p.r > 200 && p.g > 200 && p.b > 200) {
                    b.minX = std::min(b.minX, x), b.maxX = std::max(b.maxX, x);
                    b.minY = std::min(b.minY, y), b.maxY = std::max(b.maxY, y);
                    ++b.count;
                }
        return b;
    }

    std::unique_ptr<SdlRenderDevice> device;

  private:
    // A folder of this process: the test runs of other build trees on the machine write theirs too.
    const std::filesystem::path shots_ =
        std::filesystem::path(::testing::TempDir()) / ("arrow-render-" + std::to_string(::getpid()));
};

TEST_F(RenderOffscreen, WorldSpritesFollowCameraScaleFlipAndSortingOrder) {
    Camera::Main()->transform().SetPosition({1, 0, 0});
    const auto sprite = [&](const char* name, Vector3 at, Asset<SpriteAsset> svg, int order) {
        GameObject* go = world.CreateObject(name);
        go->transform().SetPosition(at);
        auto* s = go->AddComponent<SpriteRenderer>();
        s->sprite = std::move(svg);
        s->sortingOrder = order;
        return s;
    };
    // Drawn above the quadrants although earlier in the hierarchy; equal orders keep hierarchy order.
    sprite("Yellow", {2, 1, 0}, Solid("yellow", "#FFFF00"), 5)->size = {0.6f, 0.6f};
    sprite("Cyan", {2, 1, 0}, Solid("cyan", "#00FFFF"), 5)->size = {0.2f, 0.2f};
    // 100 px of SVG is one unit; scale 2 makes it 200 reference pixels, centred on (1060, 640).
    sprite("Quadrants", {2, 1, 0}, Quadrants(), 0)->transform().SetLocalScale({2, 2, 1});
    sprite("Flipped", {-3, -2, 0}, Quadrants(), 0)->flipX = true;  // 100 px, centred on (560, 340)

    const PngImage img = Shot("world.png");
    ASSERT_EQ(img.width(), 1920);
    ASSERT_EQ(img.height(), 1080);
    EXPECT_TRUE(Near(At(img, 5, 5), kSky));
    EXPECT_TRUE(Near(At(img, 975, 725), kRed));
    EXPECT_TRUE(Near(At(img, 1145, 725), kGreen));
    EXPECT_TRUE(Near(At(img, 1060, 555), kBlue));
    EXPECT_TRUE(Near(At(img, 1040, 640), {255, 255, 0, 255}));
    EXPECT_TRUE(Near(At(img, 1060, 640), {0, 255, 255, 255}));
    EXPECT_TRUE(Near(At(img, 1060, 750), kSky));
    EXPECT_TRUE(Near(At(img, 525, 365), kGreen));
    EXPECT_TRUE(Near(At(img, 595, 365), kRed));
    EXPECT_TRUE(Near(At(img, 560, 310), kBlue));
}

TEST_F(RenderOffscreen, CanvasImagesLandYUpWithRotationFillAndAlpha) {
    Transform& canvas = NewCanvas("Canvas");
    const auto flat = [&](const char* name, Vector2 at, Vector2 size, Color c, float degrees = 0) {
        auto* image = Ui(name, canvas, at, size, degrees)->AddComponent<Image>();
        image->SetColor(c);
        return image;
    };
    flat("Low", {200, 150}, {200, 100}, {1, 0, 1});
    flat("Tilted", {1500, 540}, {400, 40}, {1, 1, 0}, 30);  // turned counter-clockwise
    Image* bar = flat("Bar", {400, 800}, {400, 40}, {0, 1, 0});
    bar->SetFillAmount(0.25f);
    flat("Under", {700, 150}, {200, 100}, {0, 0, 1});
    flat("Veil", {700, 150}, {200, 100}, {1, 0, 0, 0.5f});
    Image* top = flat("TopHalf", {1000, 400}, {200, 200}, Color::White());
    top->sprite = Quadrants();
    top->fillMethod = Image::FillMethod::Vertical;
    top->fillOrigin = Image::FillOrigin::Top;
    top->SetFillAmount(0.5f);
    Image* right = flat("RightBar", {1000, 800}, {200, 40}, {0, 1, 0});
    right->fillOrigin = Image::FillOrigin::Right;
    right->SetFillAmount(0.5f);
    Image* fitted = flat("Fitted", {1500, 200}, {400, 200}, Color::White());  // a square sprite: 200x200
    fitted->sprite = Quadrants();
    fitted->preserveAspect = true;

    const PngImage img = Shot("canvas.png");
    EXPECT_TRUE(Near(At(img, 200, 150), {255, 0, 255, 255}));
    EXPECT_TRUE(Near(At(img, 200, 930), kSky)) << "y must grow upwards";
    EXPECT_TRUE(Near(At(img, 1630, 615), {255, 255, 0, 255}));  // 150 px along (cos 30, sin 30)
    EXPECT_TRUE(Near(At(img, 1630, 465), kSky)) << "turned the wrong way";
    EXPECT_TRUE(Near(At(img, 1680, 540), kSky)) << "not turned";
    EXPECT_TRUE(Near(At(img, 250, 800), kGreen));
    EXPECT_TRUE(Near(At(img, 350, 800), kSky)) << "a quarter fill ends at x = 300";
    EXPECT_TRUE(Near(At(img, 1050, 800), kGreen));
    EXPECT_TRUE(Near(At(img, 950, 800), kSky)) << "a fill from the right";
    EXPECT_TRUE(Near(At(img, 700, 150), {128, 0, 127, 255}));
    // The top half of the sprite, not a squashed whole one.
    EXPECT_TRUE(Near(At(img, 950, 480), kRed));
    EXPECT_TRUE(Near(At(img, 1050, 420), kGreen));
    EXPECT_TRUE(Near(At(img, 1000, 350), kSky));
    EXPECT_TRUE(Near(At(img, 1450, 250), kRed));
    EXPECT_TRUE(Near(At(img, 1350, 150), kSky)) << "the square sprite keeps its aspect";
}

TEST_F(RenderOffscreen, ChineseTextDrawsInsideItsRectAlignedAndWrapped) {
    Transform& canvas = NewCanvas("Canvas");
    const auto label = [&](const char* name, Vector2 at, Vector2 size, TextAnchor anchor, const char* text) {
        auto* t = Ui(name, canvas, at, size)->AddComponent<Text>();
        t->SetText(text);
        t->SetFontSize(100);
        t->alignment = anchor;
        return t;
    };
    label("UpperLeft", {500, 800}, {600, 300}, TextAnchor::UpperLeft, "測試");     // x 200..800, y 650..950
    label("LowerRight", {1400, 800}, {600, 300}, TextAnchor::LowerRight, "測試");  // x 1100..1700
    label("Wrapped", {960, 250}, {250, 450}, TextAnchor::MiddleCenter, "測試測試測試");  // y 25..475

    const PngImage img = Shot("text.png");
    const Box ul = BrightIn(img, 0, 500, 960, 1080);
    ASSERT_GT(ul.count, 2000);
    EXPECT_GE(ul.minX, 200);
    EXPECT_LT(ul.minX, 220);
    EXPECT_LE(ul.maxY, 950);
    EXPECT_GT(ul.maxY, 900);
    EXPECT_LT(ul.maxX, 420) << "two characters of 100 px";

    const Box lr = BrightIn(img, 960, 500, 1920, 1080);
    ASSERT_GT(lr.count, 2000);
    EXPECT_LE(lr.maxX, 1700);
    EXPECT_GT(lr.maxX, 1680);
    EXPECT_GE(lr.minY, 650);
    EXPECT_LT(lr.minY, 710);

    const Box w = BrightIn(img, 700, 0, 1220, 500);
    EXPECT_GE(w.minX, 835);
    EXPECT_LE(w.maxX, 1085);
    EXPECT_GT(w.maxY - w.minY, 250) << "six characters in a 250 px column make three lines";
    EXPECT_NEAR((w.minY + w.maxY) / 2.0, 250, 20);
}

TEST_F(RenderOffscreen, CanvasesStackBySortingOrderOverTheWorldAndHiddenPartsDoNotDraw) {
    GameObject* world3 = world.CreateObject("WorldSprite");
    auto* s = world3->AddComponent<SpriteRenderer>();
    s->sprite = Solid("magenta", "#FF00FF");
    s->size = {8, 1};
    s->sortingOrder = 100;

    Transform& high = NewCanvas("High", 2);
    Ui("Green", high, {960, 540}, {200, 200})->AddComponent<Image>()->SetColor({0, 1, 0});
    Transform& low = NewCanvas("Low", 1);
    GameObject* red = Ui("Red", low, {960, 540}, {400, 400});
    red->AddComponent<Image>()->SetColor({1, 0, 0});
    Ui("Child", red->transform(), {0, 150}, {50, 50})->AddComponent<Image>()->SetColor({0, 0, 1});
    Ui("Hidden", red->transform(), {0, -150}, {50, 50})->AddComponent<Image>()->SetColor({1, 1, 1});
    red->transform().Find("Hidden")->gameObject().SetActive(false);
    Image* off = Ui("Disabled", red->transform(), {150, 0}, {50, 50})->AddComponent<Image>();
    off->SetColor({1, 1, 1});
    off->SetEnabled(false);

    const PngImage img = Shot("stack.png");
    EXPECT_TRUE(Near(At(img, 960, 540), kGreen));
    EXPECT_TRUE(Near(At(img, 1300, 540), {255, 0, 255, 255}));
    EXPECT_TRUE(Near(At(img, 960, 690), kBlue)) << "children draw over their parent";
    EXPECT_TRUE(Near(At(img, 960, 390), kRed)) << "an inactive child";
    EXPECT_TRUE(Near(At(img, 1110, 540), kRed)) << "a disabled image";
}

// SDL's software renderer crashes on big textured triangles and mirrors quarter-turned quads; sprites
// must keep their orientation at any size and angle.
TEST_F(RenderOffscreen, LargeAndQuarterTurnedSpritesKeepTheirOrientation) {
    const auto four =
        Svg("test/four.svg", R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100">)"
                             R"(<rect width="50" height="50" fill="#FF0000"/>)"
                             R"(<rect x="50" width="50" height="50" fill="#00FF00"/>)"
                             R"(<rect y="50" width="50" height="50" fill="#0000FF"/>)"
                             R"(<rect x="50" y="50" width="50" height="50" fill="#FFFF00"/></svg>)");
    Transform& canvas = NewCanvas("Canvas");
    const struct {
        Vector2 size;
        float degrees;
    } cases[] = {
        {{1920, 1080}, 0}, {{1920, 1080}, 2}, {{400, 400}, 90}, {{400, 300}, -90}, {{400, 400}, 180}};
    for (const auto& c : cases) {
        GameObject* go = Ui("Sprite", canvas, {960, 540}, c.size, c.degrees);
        go->AddComponent<Image>()->sprite = four;
        const PngImage img = Shot("oriented.png");
        // The middle of each quarter of the sprite, as the turned object places it.
        const auto quarter = [&](float sx, float sy) {
            const Vector2 p = go->transform().LocalToWorld().Apply({sx * c.size.x / 4, sy * c.size.y / 4});
            return At(img, static_cast<int>(p.x), static_cast<int>(p.y));
        };
        EXPECT_TRUE(Near(quarter(-1, 1), kRed)) << c.size.x << "x" << c.size.y << " at " << c.degrees;
        EXPECT_TRUE(Near(quarter(1, 1), kGreen)) << c.size.x << "x" << c.size.y << " at " << c.degrees;
        EXPECT_TRUE(Near(quarter(-1, -1), kBlue)) << c.size.x << "x" << c.size.y << " at " << c.degrees;
        EXPECT_TRUE(Near(quarter(1, -1), {255, 255, 0, 255}))
            << c.size.x << "x" << c.size.y << " at " << c.degrees;
        // Nothing of the frame before (the whole screen in the sprite) stays where this one leaves gaps.
        if (c.degrees != 0) {
            EXPECT_TRUE(Near(At(img, 1, 1), kSky)) << "at " << c.degrees;
        }
        world.DestroyImmediate(go);
    }
}

// Axis-aligned sprites are blitted on the software renderer, everything else goes through its triangle
// filler. Both must put a mirrored or quarter-turned sprite on the same pixels; at 1:1 a blit copies
// texels exactly, so a turned sprite is the upright one turned, pixel for pixel.
TEST_F(RenderOffscreen, BlitsDrawMirroredAndQuarterTurnedSpritesLikeTriangles) {
    // 96x64 (whole 8 px steps: drawn 1:1): red, green / blue, yellow at half opacity.
    const auto sprite =
        Svg("test/corners.svg", R"(<svg xmlns="http://www.w3.org/2000/svg" width="96" height="64">)"
                                R"(<rect width="48" height="32" fill="#FF0000"/>)"
                                R"(<rect x="48" width="48" height="32" fill="#00FF00"/>)"
                                R"(<rect y="32" width="48" height="32" fill="#0000FF"/>)"
                                R"(<rect x="48" y="32" width="48" height="32" fill="#FFFF00" )"
                                R"(fill-opacity="0.5"/></svg>)");
    const Vector2 size{96, 64};
    const struct {
        float degrees, scaleX;
        Vector2 nudge;  // off whole pixels: compared with the triangles only
    } cases[] = {{0, 1, {}},   {90, 1, {}},   {-90, 1, {}},           {180, 1, {}},          {0, -1, {}},
                 {90, -1, {}}, {-90, -1, {}}, {90, 1, {0.5f, 0.25f}}, {0, -1, {0.75f, 0.5f}}};
    Transform& canvas = NewCanvas("Canvas");
    std::vector<GameObject*> objects;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Vector2 at{160 + 200 * static_cast<float>(i % 5), 300 + 300 * static_cast<float>(i / 5)};
        GameObject* go = Ui("Sprite", canvas, at + cases[i].nudge, size, cases[i].degrees);
        go->transform().SetLocalScale({cases[i].scaleX, 1, 1});
        go->AddComponent<Image>()->sprite = sprite;
        objects.push_back(go);
    }
    ASSERT_TRUE(device->Blits());
    const PngImage blits = Shot("blits.png");
    device->SetBlits(false);
    const PngImage triangles = Shot("triangles.png");
    device->SetBlits(true);

    const auto near = [](Rgba8 a, Rgba8 b) {
        return std::abs(a.r - b.r) <= 2 && std::abs(a.g - b.g) <= 2 && std::abs(a.b - b.b) <= 2;
    };
    // The triangle filler samples up to a texel off, so a pixel must find its match within one pixel.
    const auto matched = [&](const PngImage& img, const PngImage& other, int x, int y) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (near(At(img, x, y), At(other, x + dx, y + dy))) return true;
        return false;
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Affine2D toLocal = objects[i]->transform().LocalToWorld().Inverse();
        const Affine2D upright = objects[0]->transform().LocalToWorld();
        // The pixels the sprite covers (none of it is the sky's colour).
        const auto covered = [&](const PngImage& img) {
            Box box;
            for (int y = 0; y < 1080; ++y)
                for (int x = 0; x < 1920; ++x) {
                    const Vector2 local = toLocal.Apply({x + 0.5f, y + 0.5f});
                    if (std::abs(local.x) > size.x / 2 + 8 || std::abs(local.y) > size.y / 2 + 8) continue;
                    if (near(At(img, x, y), kSky)) continue;
                    box.minX = std::min(box.minX, x), box.maxX = std::max(box.maxX, x);
                    box.minY = std::min(box.minY, y), box.maxY = std::max(box.maxY, y);
                    ++box.count;
                }
            return box;
        };
        const Box b = covered(blits), t = covered(triangles);
        const std::string what = "case " + std::to_string(i);
        const bool turned = std::abs(cases[i].degrees) == 90;
        EXPECT_EQ(b.count, 96 * 64) << what;
        EXPECT_EQ(b.maxX - b.minX + 1, turned ? 64 : 96) << what;
        EXPECT_EQ(std::tie(b.minX, b.minY, b.maxX, b.maxY, b.count),
                  std::tie(t.minX, t.minY, t.maxX, t.maxY, t.count))
            << what << ": blits and triangles cover different pixels";
        int unmatched = 0, unturned = 0;
        for (int y = b.minY - 1; y <= b.maxY + 1; ++y)
            for (int x = b.minX - 1; x <= b.maxX + 1; ++x) {
                if (!matched(blits, triangles, x, y) || !matched(triangles, blits, x, y)) ++unmatched;
                const bool inside = x >= b.minX && x <= b.maxX && y >= b.minY && y <= b.maxY;
                if (!inside || cases[i].nudge.x != 0 || cases[i].nudge.y != 0) continue;
                // The same spot of the sprite on the upright one.
                const Vector2 local = toLocal.Apply({x + 0.5f, y + 0.5f});
                const Vector2 p = upright.Apply(local);
                if (At(blits, x, y) !=
                    At(blits, static_cast<int>(std::floor(p.x)), static_cast<int>(std::floor(p.y))))
                    ++unturned;
            }
        EXPECT_EQ(unmatched, 0) << what << ": blits and triangles differ";
        EXPECT_EQ(unturned, 0) << what << ": not the upright sprite turned";
    }
}

// A tint or size that repeats is drawn from a copy of the texture made for it after the first frames,
// instead of being applied on every draw. The frames must look the same either way, for turned,
// mirrored and cropped sprites and for text, and what is drawn after a copy is made still shows.
TEST_F(RenderOffscreen, RepeatedTintsAndSizesLookTheSameAsTheFirstFrame) {
    Transform& canvas = NewCanvas("Canvas");
    const auto image = [&](Vector2 at, Vector2 size, Color c, float degrees = 0, float scaleX = 1) {
        return QuadrantsImage(canvas, at, size, c, degrees, scaleX);
    };
    // Rasterised at whole 8 px steps, so all but the last are drawn scaled.
    image({300, 400}, {196, 196}, {1, 0.5f, 0, 0.5f});
    image({600, 400}, {190, 150}, Color::White(), 90);
    image({900, 400}, {180, 180}, {0.5f, 1, 1, 1}, 0, -1);
    Image* cropped = image({1200, 400}, {200, 200}, {1, 1, 1, 0.75f});
    cropped->fillMethod = Image::FillMethod::Vertical;
    cropped->SetFillAmount(0.7f);
    auto* label = Ui("Label", canvas, {1600, 400}, {400, 200})->AddComponent<Text>();
    label->SetText("測試");
    label->SetFontSize(150);
    label->SetColor({1, 1, 0});

    const PngImage first = Shot("variants0.png");
    world.Frame(1.0 / 60);
    world.Frame(1.0 / 60);
    const PngImage later = Shot("variants3.png");
    int differing = 0;
    for (int y = 0; y < 1080; ++y)
        for (int x = 0; x < 1920; ++x)
            if (!Near(At(first, x, y), At(later, x, y), 2)) ++differing;
    EXPECT_EQ(differing, 0);
    // The red quarter through the half transparent orange tint, over the sky.
    EXPECT_TRUE(Near(At(later, 251, 449), {141, 21, 37, 255}));
    int yellow = 0;
    for (int y = 300; y < 500; ++y)
        for (int x = 1400; x < 1800; ++x)
            if (const Rgba8 p = At(later, x, y); p.r > 240 && p.g > 240 && p.b < 20) ++yellow;
    EXPECT_GT(yellow, 2000);
}

TEST_F(RenderOffscreen, SpritesAndTextRasteriseOncePerSizeNotPerFrame) {
    Transform& canvas = NewCanvas("Canvas");
    GameObject* go = Ui("Icon", canvas, {500, 500}, {201, 201});
    go->AddComponent<Image>()->sprite = Quadrants();
    auto* label = Ui("Label", canvas, {1200, 500}, {400, 100})->AddComponent<Text>();
    label->SetText("測試 123");

    for (int i = 0; i < 3; ++i)
        world.Frame(1.0 / 60);
    EXPECT_EQ(device->SvgRasterCount(), 1u);
    EXPECT_EQ(device->TextRenderCount(), 1u);

    go->transform().Rect().sizeDelta = {205, 205};  // same 8 px step
    label->SetColor({1, 0, 0, 0.5f});               // tinted, not re-rendered
    world.Frame(1.0 / 60);
    EXPECT_EQ(device->SvgRasterCount(), 1u);
    EXPECT_EQ(device->TextRenderCount(), 1u);

    go->transform().Rect().sizeDelta = {300, 300};
    label->SetText("測試 124");
    world.Frame(1.0 / 60);
    EXPECT_EQ(device->SvgRasterCount(), 2u);
    EXPECT_EQ(device->TextRenderCount(), 2u);
}

TEST_F(RenderOffscreen, CaptureReportsSuccessAndFailureInTheLog) {
    const std::string good = TempPng("logged.png");
    const std::string bad = TempPng("no-such-folder/frame.png");
    device->RequestCapture(good);
    device->RequestCapture(bad);
    world.Frame(1.0 / 60);

    const auto& log = world.logLines();
    const auto has = [&](LogLevel level, const std::string& text) {
        return std::any_of(log.begin(), log.end(), [&](const LogLine& l) {
            return l.level == level && l.text.find(text) != std::string::npos;
        });
    };
    EXPECT_TRUE(has(LogLevel::Info, "Saved frame to " + good));
    EXPECT_TRUE(has(LogLevel::Error, bad));
    EXPECT_FALSE(has(LogLevel::Info, "Saved frame to " + bad));
    EXPECT_EQ(PngImage::Load(good).width(), 1920);
    // The outcomes, for a caller that must not go on after a failed capture; taken once.
    const auto outcomes = device->TakeCaptureOutcomes();
    ASSERT_EQ(outcomes.size(), 2u);
    EXPECT_EQ(outcomes[0].path, good);
    EXPECT_EQ(outcomes[0].error, "");
    EXPECT_EQ(outcomes[1].path, bad);
    EXPECT_NE(outcomes[1].error.find(bad), std::string::npos);
    EXPECT_TRUE(device->TakeCaptureOutcomes().empty());
}

// Offscreen, sprites and text are blended by our own loops; SDL's blitters draw the same frames to
// within a few levels (their blend rounds differently): tinted, faded, scaled, mirrored, cropped and
// quarter-turned sprites, text, and all of it again once the looks are kept.
TEST_F(RenderOffscreen, OwnBlendingDrawsTheFramesSdlsBlittersDraw) {
    Transform& canvas = NewCanvas("Canvas");
    const auto image = [&](Vector2 at, Vector2 size, Color c, float degrees = 0, float scaleX = 1) {
        return QuadrantsImage(canvas, at, size, c, degrees, scaleX);
    };
    image({300, 400}, {196, 196}, {1, 0.5f, 0, 0.5f});
    image({600, 400}, {190, 150}, Color::White(), 90);
    image({900, 400}, {180, 180}, {0.5f, 1, 1, 1}, 0, -1);
    image({1200, 400}, {200, 200}, {1, 1, 1, 0.75f})->SetFillAmount(0.7f);
    image({300, 800}, {1000, 120}, {0.2f, 0.9f, 0.4f, 0.3f});  // overlapping the others
    image({-20, 700}, {240, 240}, Color::White());             // past the screen's edge
    auto* label = Ui("Label", canvas, {1600, 400}, {400, 200})->AddComponent<Text>();
    label->SetText("測試 Ag");
    label->SetFontSize(120);
    label->SetColor({1, 1, 0, 0.8f});

    ASSERT_TRUE(device->OwnBlending());
    for (int frame = 0; frame < 3; ++frame) {
        device->SetOwnBlending(true);
        const PngImage ours = Shot("own" + std::to_string(frame) + ".png");
        device->SetOwnBlending(false);
        const PngImage sdls = Shot("sdl" + std::to_string(frame) + ".png");
        int differing = 0, worst = 0;
        for (int y = 0; y < 1080; ++y)
            for (int x = 0; x < 1920; ++x) {
                const Rgba8 a = At(ours, x, y), b = At(sdls, x, y);
                const int d = std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
                worst = std::max(worst, d);
                differing += d > 4;
            }
        EXPECT_EQ(differing, 0) << "frame " << frame << ", worst difference " << worst;
    }
    device->SetOwnBlending(true);
}

// A long run draws sprites at ever new sizes and angles: the sprite cache's budget holds everything it
// keeps, the turned copies of a spinning part included, so its memory stops growing at the budget.
TEST_F(RenderOffscreen, TheSpriteCacheCountsItsTurnedCopiesAndStaysInItsBudget) {
    const auto part =
        Svg("test/part.svg", R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10">)"
                             R"(<rect width="10" height="10" fill="#FF0000"/></svg>)");
    Transform& canvas = NewCanvas("Canvas");
    GameObject* go = Ui("Part", canvas, {960, 540}, {400, 400}, 0);
    go->AddComponent<Image>()->sprite = part;
    world.Frame(1.0 / 60);
    const std::size_t upright = device->CacheBytes();
    // Turned through a few angles, each held for two frames (a copy is made when an angle comes back).
    for (int degrees = 10; degrees <= 50; degrees += 10)
        for (int frame = 0; frame < 2; ++frame) {
            go->transform().SetLocalEulerZ(static_cast<float>(degrees));
            world.Frame(1.0 / 60);
        }
    world.Frame(1.0 / 60);  // the last copy is counted at the sprite's next draw
    EXPECT_GE(device->CacheBytes(), upright + 5 * 400 * 400 * 4) << "the turned copies are counted";

    // Full-screen sprites at ever new sizes: old ones go once the budget is reached.
    const std::size_t budget = SdlRenderDevice::kCacheBudgetBytes;
    for (int i = 0; i < 16; ++i) {
        go->transform().SetLocalEulerZ(0);
        go->transform().Rect().sizeDelta = {1920.0f - 16 * i, 1080};
        world.Frame(1.0 / 60);
        EXPECT_LE(device->CacheBytes(), budget) << "after " << i + 1 << " sizes";
    }
    EXPECT_GE(device->SvgRasterCount(), 17u);
}

// Our blender keeps a copy of each translucent sprite as it lands. Those copies have a budget of their
// own and go first: a screen whose copies outgrow it keeps its rasters (the SVGs are not rasterised
// again every frame), and a sprite only our blender draws holds no texture of SDL's.
TEST_F(RenderOffscreen, TheBlendersCopiesGoBeforeAnyRaster) {
    Transform& canvas = NewCanvas("Canvas");
    // Each sheet drawn as it is and mirrored: two copies beside its raster.
    constexpr int kSprites = 14;
    constexpr std::size_t kRaster = 1000 * 1000 * 4;
    ASSERT_LT(kSprites * kRaster, SdlRenderDevice::kSpriteBudgetBytes);
    ASSERT_GT(2 * kSprites * kRaster, SdlRenderDevice::kCopyBudgetBytes);
    for (int i = 0; i < kSprites; ++i) {
        const auto sheet = Svg("test/sheet" + std::to_string(i) + ".svg",
                               R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10">)"
                               R"(<rect width="10" height="10" fill="#FF0000"/></svg>)");
        for (const float scaleX : {1.0f, -1.0f}) {
            GameObject* go = Ui("Sheet", canvas, {960, 540}, {1000, 1000}, 0);
            go->transform().SetLocalScale({scaleX, 1, 1});
            auto* img = go->AddComponent<Image>();
            img->sprite = sheet;
            img->SetColor({1, 1, 1, 0.1f});
        }
    }
    for (int frame = 0; frame < 4; ++frame) {
        world.Frame(1.0 / 60);
        EXPECT_LE(device->CacheBytes(), SdlRenderDevice::kCacheBudgetBytes) << "frame " << frame;
    }
    EXPECT_EQ(device->SvgRasterCount(), static_cast<std::size_t>(kSprites));
    // The rasters, and copies up to their budget: no textures beside them.
    EXPECT_LE(device->CacheBytes(), kSprites * kRaster + SdlRenderDevice::kCopyBudgetBytes);
}

// A flat colour turned off the axes is filled as a rectangle where it surely covers the screen and by
// the triangle filler only along its edges: the same pixels as triangles alone, whatever the angle,
// size, place and alpha (a full-screen cover turned, a band crossing it, one sliding off an edge, faded
// sparks).
TEST_F(RenderOffscreen, TurnedFlatColoursFillThePixelsOfTheirTriangles) {
    const struct {
        Vector2 at, size;
        float degrees;
        const char* color;
    } cases[] = {{{2300, 540}, {2800, 2000}, -12, "#3D5A80"}, {{500, 540}, {900, 2000}, -12, "#F4A261"},
                 {{1200, 540}, {200, 2000}, -12, "#2EC4B6"},  {{1500, 500}, {1400, 1500}, 20, "#FFFFFF"},
                 {{960, 900}, {3000, 400}, 3.5f, "#102030"},  {{300, 200}, {500, 500}, 45, "#A0FFA0"},
                 {{1000, 300}, {400, 300}, 30, "#FF000080"},  {{1300, 700}, {60, 40}, -70, "#FFFF0040"}};
    Transform& canvas = NewCanvas("Canvas");
    for (const auto& c : cases) {
        auto* img = Ui("Flat", canvas, c.at, c.size, c.degrees)->AddComponent<Image>();
        Color color;
        Color::FromHex(c.color, color);
        img->SetColor(color);
    }
    ASSERT_TRUE(device->Blits());
    const PngImage filled = Shot("filled.png");
    device->SetBlits(false);
    const PngImage triangles = Shot("flat-triangles.png");
    device->SetBlits(true);
    int differing = 0;
    for (int y = 0; y < 1080; ++y)
        for (int x = 0; x < 1920; ++x)
            differing += At(filled, x, y) != At(triangles, x, y);
    EXPECT_EQ(differing, 0);
}

// Sprites turned to angles they have no turned copy for are filled by our own loop, pixel for pixel as
// SDL's triangle filler fills them: translucent texels tinted, faded, added, mirrored, cropped,
// overlapping, past the screen's edge, tiny, and one large enough to be split into a grid.
TEST_F(RenderOffscreen, TurnedSpritesFillThePixelsSdlsTrianglesFill) {
    world.Add<SpriteItems>(std::vector<SpriteCase>{
        {{400, 300}, {300, 200}, 30, 1, {1, 1, 1, 1}, false, 1},
        {{900, 300}, {260, 180}, -117, -1, {0.8f, 0.75f, 1, 1}, false, 1},
        {{1400, 300}, {200, 200}, 45, 1, {1, 1, 1, 0.5f}, false, 1},
        {{500, 750}, {240, 160}, 200, 1, {0.6f, 0.3f, 0.2f, 0.7f}, true, 1},
        {{560, 380}, {220, 120}, 73, 1, {1, 0.9f, 0.5f, 0.8f}, false, 1},
        {{1200, 700}, {260, 140}, 15, 1, {1, 1, 1, 1}, false, 0.6f},
        {{1880, 1020}, {300, 220}, 10, 1, {1, 1, 1, 1}, false, 1},
        {{1500, 800}, {9, 5}, 37, 1, {1, 1, 1, 1}, false, 1},
        {{960, 540}, {1400, 1000}, 3, 1, {0.9f, 1, 0.8f, 0.3f}, false, 1},
        {{1300, 500}, {180, 120}, -61, 1, {1, 1, 1, 1}, true, 1},
    });
    ASSERT_TRUE(device->Blits() && device->OwnBlending());
    const PngImage ours = Shot("turned-own.png");
    // Without blits every quad is SDL's triangles, and no turned copy is drawn.
    device->SetBlits(false);
    const PngImage sdls = Shot("turned-sdl.png");
    device->SetBlits(true);
    const Difference d = Compare(ours, sdls);
    EXPECT_EQ(d.differing, 0);
    EXPECT_GT(d.drawn, 500000) << "the sprites show";
}

// A sprite drawn at a size seen for the first time is scaled and blended row by row; once its look
// repeats, from the copy kept for it: untinted, the same pixels either way (a tint rounds apart by a
// level, applied before or while blending), for translucent, added, mirrored, cropped and clipped
// sprites, upright, turned half round or a quarter.
TEST_F(RenderOffscreen, ALookDrawnOnceIsTheSameAsItsKeptCopy) {
    const Color white = Color::White();
    world.Add<SpriteItems>(std::vector<SpriteCase>{
        {{300, 300}, {197, 141}, 0, 1, white, false, 1},
        {{700, 300}, {150, 90}, 0, -1, white, false, 1},
        {{1100, 300}, {231, 231}, 0, 1, white, true, 1},
        {{1500, 300}, {260, 140}, 0, 1, white, false, 0.55f},
        {{1880, 1040}, {300, 220}, 0, 1, white, false, 1},
        {{600, 800}, {170, 110}, 90, 1, white, false, 1},
        {{1000, 800}, {64, 48}, 0, 1, white, false, 1},  // texel for pixel
        {{1400, 800}, {120, 200}, 180, 1, white, true, 1},
        {{1700, 700}, {90, 260}, 180, -1, white, false, 0.7f},
    });
    const PngImage once = Shot("once.png");
    world.Frame(1.0 / 60);
    const PngImage kept = Shot("kept.png");
    const Difference d = Compare(once, kept);
    EXPECT_EQ(d.differing, 0);
    EXPECT_GT(d.drawn, 150000) << "the sprites show";
}

}  // namespace
}  // namespace RenderTest
