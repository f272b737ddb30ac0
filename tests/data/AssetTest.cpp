// Assets: SVG sizes, paths kept inside the assets folder, one cached copy per file; the registry.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "DataTestComponents.h"
#include "platform/data/AssetDatabase.h"
#include "platform/data/SpriteAsset.h"

namespace DataTest {
namespace {

// A null error means the text has to parse to the given size. Otherwise the message of the thrown
// SceneFault has to contain error as a substring, and width and height are not looked at.
struct SvgCase {
    std::string text;
    float width, height;  // expected size, or 0 when `error` is expected
    const char* error;
};

// A drawing of `paths` full-canvas paths, padded with a comment to at least `bytes`.
std::string Crowded(std::size_t paths, std::size_t bytes = 0) {
    // The root counts as an element too, so n paths make n + 1 elements: kMaxElements - 1 paths
    // land exactly on the budget, and kMaxElements paths go one past it.
    std::string s = R"(<svg width="1920" height="1080">)";
    for (std::size_t i = 0; i < paths; ++i)
        s += R"(<path d="M0 0H1920V1080H0Z"/>)";
    // The size test keeps the unsigned subtraction from wrapping. Padding sits in a comment, so
    // bytes grow while the element count stays. The comment marks and closing tag add 4 + 3 + 6 =
    // 13 bytes on top of `bytes`, so asking for kMaxBytes - 16 gives kMaxBytes - 3, just under the
    // limit.
    if (s.size() < bytes) s += "<!--" + std::string(bytes - s.size(), ' ') + "-->";
    return s + "</svg>";
}

TEST(DataAsset, SvgSizeComesFromItsRootElement) {
    // Absolute units convert at 96 pixels to the inch: 1in, 25.4mm and 72pt all give 96. A missing
    // side follows the viewBox ratio, so width 60 with a 120 by 40 box gives height 60 * 40 / 120
    // = 20. Percentages give no size of their own, and the viewBox supplies it.
    const SvgCase cases[] = {
        {R"(<svg width="64" height="16"/>)", 64, 16, nullptr},
        {R"(<svg xmlns="http://www.w3.org/2000/svg" width='10px' height="1in"></svg>)", 10, 96, nullptr},
        {R"(<svg viewBox="0 0 120,40" stroke-width="3"></svg>)", 120, 40, nullptr},
        {R"(<svg width="60" viewBox="0 0 120 40"></svg>)", 60, 20, nullptr},
        {R"(<svg width="100%" height="100%" viewBox="0 0 8 4"/>)", 8, 4, nullptr},
        {"\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<!-- art -->\n<!DOCTYPE svg [<!ENTITY a \"<b>\">]>\n"
         "<svg\nwidth=\"25.4mm\" height=\"72pt\"/>",
         96, 96, nullptr},
        {"<html><body>not art</body></html>", 0, 0, "is not an SVG file"},
        {"<svgx width=\"1\" height=\"1\"/>", 0, 0, "is not an SVG file"},
        {"PNG\x89 binary", 0, 0, "is not an SVG file"},
        {"<svg><rect/></svg>", 0, 0, "has no size"},
        {R"(<svg width="wide" height="2"/>)", 0, 0, "bad width 'wide'"},
        {R"(<svg viewBox="0 0 -4 4"/>)", 0, 0, "bad viewBox"},
        {R"(<svg width="4)", 0, 0, "malformed"},
        // At the budget, and one past it.
        {Crowded(SpriteAsset::kMaxElements - 1), 1920, 1080, nullptr},
        {Crowded(SpriteAsset::kMaxElements), 0, 0, "has too many elements for a drawing (more than 1000)"},
        {Crowded(1, SpriteAsset::kMaxBytes - 16), 1920, 1080, nullptr},
        {Crowded(1, SpriteAsset::kMaxBytes), 0, 0, "is too large for a drawing"},
    };
    for (const SvgCase& c : cases) {
        // The trace is cut to 80 characters because the budget cases carry very long texts.
        SCOPED_TRACE(c.text.substr(0, 80));
        if (c.error) {
            try {
                SpriteAsset::FromText(c.text, "art/t.svg");
                ADD_FAILURE() << "accepted";
            } catch (const SceneFault& e) {
                // Each fault has to name the asset it was given as well as the reason.
                EXPECT_NE(std::string(e.what()).find("asset 'art/t.svg'"), std::string::npos) << e.what();
                EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
            }
        } else {
            const SpriteAsset s = SpriteAsset::FromText(c.text, "art/t.svg");
            // Unit conversion works in floating point, so sizes are compared with a tolerance.
            EXPECT_NEAR(s.width, c.width, 1e-3);
            EXPECT_NEAR(s.height, c.height, 1e-3);
            // The source text is kept unchanged, byte order mark and prologue included.
            EXPECT_EQ(s.svg, c.text);
        }
    }
}

TEST(DataAsset, PathsStayInsideTheAssetsFolder) {
    const std::pair<const char*, const char*> good[] = {{"art/arrow.svg", "art/arrow.svg"},
                                                        {"./art/./arrow.svg", "art/arrow.svg"},
                                                        {"art/x/../arrow.svg", "art/arrow.svg"}};
    for (const auto& [in, out] : good)
        EXPECT_EQ(AssetDatabase::NormalizePath(in), out);
    // Climbing is judged step by step: in "art/../../x.svg" the first ".." cancels "art" and the
    // second leaves the folder. "art/.." stays inside but ends at the folder itself, so it is
    // refused for naming no file.
    const std::pair<const char*, const char*> bad[] = {{"/etc/passwd", "absolute"},
                                                       {"../secret.svg", "leaves the assets folder"},
                                                       {"art/../../x.svg", "leaves the assets folder"},
                                                       {"", "empty"},
                                                       {"art//x.svg", "empty path segment"},
                                                       {"art\\x.svg", "forward slashes"},
                                                       {"C:/x.svg", "absolute"},
                                                       {"art/..", "names no file"}};
    for (const auto& [in, fragment] : bad) {
        try {
            AssetDatabase::NormalizePath(in);
            ADD_FAILURE() << "accepted '" << in << "'";
        } catch (const SceneFault& e) {
            EXPECT_NE(std::string(e.what()).find(fragment), std::string::npos) << e.what();
        }
    }
}

TEST(DataAsset, LoadsRealFilesOnceAndNamesMissingOnes) {
    AssetDatabase db(FixtureAssets());
    const auto sprite = db.Load<SpriteAsset>("art/arrow.svg");
    EXPECT_EQ(sprite->path, "art/arrow.svg");
    EXPECT_FLOAT_EQ(sprite->width, 64);
    EXPECT_FLOAT_EQ(sprite->height, 16);
    EXPECT_NE(sprite->svg.find("<path"), std::string::npos);
    // Both spellings normalize to the same path, so the second load has to return the very object
    // the first one made, and the count stays at one.
    EXPECT_EQ(db.Load<SpriteAsset>("art/./arrow.svg"), sprite);
    EXPECT_EQ(db.CachedCount(), 1u);
    try {
        db.Load<SpriteAsset>("art/none.svg");
        ADD_FAILURE() << "a missing file loaded";
    } catch (const SceneFault& e) {
        EXPECT_NE(std::string(e.what()).find("missing asset 'art/none.svg'"), std::string::npos) << e.what();
    }
    EXPECT_THROW(db.Load<SpriteAsset>("art"), SceneFault);  // a folder is no asset
}

TEST(DataRegistry, NamesAreUniqueAndUnknownOnesCreateNothing) {
    RegisterComponents();
    auto& registry = ComponentRegistry::Instance();
    // RegisterComponents has already added this type, so a second registration has to throw.
    EXPECT_THROW(registry.Register<DataTestTarget>(), std::logic_error);
    // An unknown type name gives null instead of a fault, so callers have to check the result.
    EXPECT_EQ(registry.Create("NoSuchDataType"), nullptr);
    EXPECT_NE(dynamic_cast<DataTestComp*>(registry.Create("DataTestComp").get()), nullptr);
    const ComponentMethod* say = registry.FindMethod("DataTestTarget", "Say");
    ASSERT_TRUE(say);
    EXPECT_TRUE(say->takesArgument);
    EXPECT_FALSE(registry.FindMethod("DataTestTarget", "Ping")->takesArgument);
    // Methods are looked up per component type: DataTestComp was registered without any, so the
    // Ping of DataTestTarget is not found through it.
    EXPECT_EQ(registry.FindMethod("DataTestComp", "Ping"), nullptr);
}

}  // namespace
}  // namespace DataTest
