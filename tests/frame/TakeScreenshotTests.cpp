// Screenshots on Space: the file name from the injected local clock, one file per press, the same
// second replacing the file, the folder in the preferences folder, and the setting that enables it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/GameOptions.h"
#include "frame/TakeScreenshot.h"
#include "harness/TestGame.h"
#include "platform/backend/sdl/PngImage.h"
#include "platform/backend/sdl/SdlRenderDevice.h"
#include "platform/storage/PrefsFolder.h"

namespace {

namespace fs = std::filesystem;
using Game::TakeScreenshot;
using Harness::TestGame;

// std::tm counts years from 1900 and months from 0, so 2025, 3 is stored as tm_year 125 and tm_mon
// 2. The remaining fields stay zero.
std::tm Local(int year, int month, int day, int hour, int minute, int second) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    return t;
}

TEST(TakeScreenshot, FileNames) {
    struct Case {
        std::tm at;
        const char* name;
    };
    // Single-digit fields must be padded to two digits, and December, stored as tm_mon 11, must
    // come out as 12.
    const Case cases[] = {
        {Local(2025, 3, 7, 21, 5, 9), "Screenshot2025-03-07-21-05-09.png"},
        {Local(2024, 12, 31, 0, 0, 0), "Screenshot2024-12-31-00-00-00.png"},
        {Local(2026, 1, 1, 23, 59, 59), "Screenshot2026-01-01-23-59-59.png"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TakeScreenshot::FileName(c.at), c.name);
}

TEST(TakeScreenshot, TheSettingIsOffUnlessTheFlagIsGiven) {
    // These are arrays, not pointers to literals, because argv elements are char* and a string
    // literal does not convert to that in C++.
    char exe[] = "arrow-runner", flag[] = "--screenshots";
    char* withFlag[] = {exe, flag};
    char* without[] = {exe};
    Game::GameOptions on, off;
    // ParseOptions returns false with and without the flag, so the setting has to be read from the
    // options object.
    EXPECT_FALSE(Game::ParseOptions(2, withFlag, on));
    EXPECT_FALSE(Game::ParseOptions(1, without, off));
    EXPECT_TRUE(on.screenshotsEnabled);
    EXPECT_FALSE(off.screenshotsEnabled);
}

class Screenshots : public ::testing::Test {
  protected:
    Screenshots() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The test name and process id keep tests running in parallel out of each other's folders.
        // The folder is removed first in case an earlier process with the same id left one behind.
        prefs = fs::temp_directory_path() /
                ("arrow-prefs-" + std::string(info->name()) + "-" + std::to_string(::getpid()));
        fs::remove_all(prefs);
        Engine::PrefsFolder::SetOverride(prefs.string());
    }
    ~Screenshots() override {
        Engine::PrefsFolder::SetOverride("");
        // Given an error_code, remove_all reports a failure there instead of throwing; an
        // exception leaving a destructor would end the whole test run.
        std::error_code ec;
        fs::remove_all(prefs, ec);
    }

    std::unique_ptr<TestGame> Start(bool settingOn, bool withRenderer = true) {
        auto options = Harness::HeadlessOptions();
        // The folder named by the default options is removed because the next line replaces it
        // with the fixture's own, where Files looks.
        fs::remove_all(options.prefsDir);
        options.prefsDir = prefs.string();
        options.screenshotsEnabled = settingOn;
        auto g = std::make_unique<TestGame>(options);
        if (withRenderer) {
            device = Engine::SdlRenderDevice::CreateOffscreen();
            g->host().SetRenderer(device.get());
        }
        // The lambda reads now at each call, so a test moves the clock by changing the field; time
        // does not advance by itself between presses.
        TakeScreenshot::localClock = [this] { return now; };
        return g;
    }
    std::vector<std::string> Files() const {
        std::vector<std::string> out;
        const fs::path dir = prefs / "screenshots";
        // A folder that does not exist gives an empty list, which is what the tests that expect no
        // screenshot compare against.
        if (fs::exists(dir))
            for (const auto& e : fs::directory_iterator(dir))
                out.push_back(e.path().filename().string());
        // directory_iterator gives no fixed order, so the names are sorted before they are
        // compared.
        std::sort(out.begin(), out.end());
        return out;
    }
    static int Count(TestGame& g, const std::string& line) {
        int n = 0;
        // The whole line has to match, so the "Saved frame to" lines are never counted as
        // "Screenshot Save!".
        for (const auto& l : g.world().logLines())
            if (l.text == line) ++n;
        return n;
    }

    fs::path prefs;
    std::tm now = Local(2025, 3, 7, 21, 5, 9);
    std::unique_ptr<Engine::SdlRenderDevice> device;  // outlives the game that draws with it
};

TEST_F(Screenshots, HoldingSpaceSavesOneFrameInThePreferencesFolder) {
    auto g = Start(true);
    // One key-down is queued and the key-up follows ten frames later, so a check for the key being
    // held, not newly pressed, would log the save several times.
    g->input().QueueKey(Engine::KeyCode::Space, true);
    g->RunFrames(10);
    g->input().QueueKey(Engine::KeyCode::Space, false);
    g->RunFrames(1);
    EXPECT_EQ(Files(), std::vector<std::string>{"Screenshot2025-03-07-21-05-09.png"});
    EXPECT_EQ(Count(*g, "Screenshot Save!"), 1);
    // Loading the file back shows that it is a readable PNG of the full frame, not just that a
    // file with the right name exists.
    const auto png =
        Engine::PngImage::Load((prefs / "screenshots" / "Screenshot2025-03-07-21-05-09.png").string());
    EXPECT_EQ(png.width(), 1920);
    EXPECT_EQ(png.height(), 1080);
    g->host().SetRenderer(nullptr);
}

TEST_F(Screenshots, PressesInOneSecondReplaceTheFileAndTheNextSecondAddsOne) {
    auto g = Start(true);
    g->PressKey(Engine::KeyCode::Space);
    g->PressKey(Engine::KeyCode::Space);
    EXPECT_EQ(Files(), std::vector<std::string>{"Screenshot2025-03-07-21-05-09.png"});
    const std::string saved =
        "Saved frame to " + (prefs / "screenshots" / "Screenshot2025-03-07-21-05-09.png").string();
    // The file list looks the same whether the second press replaced the file or was ignored; only
    // the count of log lines tells the two apart.
    EXPECT_EQ(Count(*g, saved), 2);  // written twice: the second replaced the first
    // Moving the seconds from 9 to 10 changes the end of the name from 05-09 to 05-10, so the next
    // press adds a file.
    now.tm_sec = 10;
    g->PressKey(Engine::KeyCode::Space);
    EXPECT_EQ(Files(), (std::vector<std::string>{"Screenshot2025-03-07-21-05-09.png",
                                                 "Screenshot2025-03-07-21-05-10.png"}));
    EXPECT_EQ(Count(*g, "Screenshot Save!"), 3);
    g->host().SetRenderer(nullptr);
}

TEST_F(Screenshots, WithTheSettingOffSpaceTakesNothing) {
    // The renderer is attached here, so the setting alone accounts for the missing file.
    auto g = Start(false);
    g->PressKey(Engine::KeyCode::Space);
    EXPECT_TRUE(Files().empty());
    EXPECT_EQ(Count(*g, "Screenshot Save!"), 0);
    g->host().SetRenderer(nullptr);
}

TEST_F(Screenshots, WithoutARendererThePressSaysWhyAndClaimsNothing) {
    auto g = Start(true, false);
    g->PressKey(Engine::KeyCode::Space);
    EXPECT_TRUE(Files().empty());
    EXPECT_EQ(Count(*g, "Screenshot Save!"), 0);
    // The message carries the file name, so the clock is still read for a press that cannot be
    // saved.
    EXPECT_EQ(Count(*g,
                    "Screen.Capture: nothing is drawn in this run (no renderer), so "
                    "'Screenshot2025-03-07-21-05-09.png' is not saved"),
              1);
}

}  // namespace
