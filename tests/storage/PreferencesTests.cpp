// The preferences store on real files: values survive a reopen, a broken file is set aside (never
// fatal, never lost), and a write cut short before its rename leaves the old file as it was.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "harness/ServicedWorld.h"
#include "net/NetTestSupport.h"
#include "platform/core/World.h"
#include "platform/storage/AtomicFile.h"
#include "platform/storage/Preferences.h"

namespace {

using Engine::Preferences;
using NetTest::TempFolder;
namespace fs = std::filesystem;

// Binary mode keeps the bytes exactly as stored, so contents can be compared byte for byte. A path
// that cannot be opened gives an empty string, not an error.
std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

struct LoggingWorld {
    Harness::ServicedWorld world;
    LoggingWorld() { world.logEcho = false; }
    // Joins the Error lines only, one per row, so a test can search for a fragment and print the
    // whole text when it is missing.
    std::string Errors() {
        std::string all;
        for (const auto& l : world.logLines())
            if (l.level == Engine::LogLevel::Error) all += l.text + "\n";
        return all;
    }
};

TEST(Preferences, ValuesSurviveAReopen) {
    TempFolder dir;
    const std::string folder = dir / "nested/prefs";  // created at first use
    {
        // The inner scope destroys this store before the next one opens, so the values checked
        // below can only have come from disk.
        Preferences p(folder);
        EXPECT_FALSE(p.HasKey("palyerName"));
        EXPECT_EQ(p.GetString("palyerName", "none"), "none");
        // Multi-byte UTF-8, a comma, quotes and a newline: the quotes and the newline must be
        // escaped in JSON and come back unchanged.
        EXPECT_TRUE(p.SetString("palyerName", "\xE5\xB0\x8F\xE6\x98\x8E, \"x\"\n"));
        EXPECT_TRUE(p.SetString("TutorialFinish", "Finish"));
        EXPECT_TRUE(p.SetString("TutorialFinish", "Finish again"));
    }
    Preferences again(folder);
    EXPECT_TRUE(again.HasKey("palyerName"));
    EXPECT_EQ(again.GetString("palyerName"), "\xE5\xB0\x8F\xE6\x98\x8E, \"x\"\n");
    EXPECT_EQ(again.GetString("TutorialFinish"), "Finish again");
    // The first store is gone by now, so Current() must point at the one built after it.
    EXPECT_EQ(&Preferences::Current(), &again);
}

TEST(Preferences, ABrokenFileIsSetAsideAndTheGameStartsEmpty) {
    struct Case {
        const char* what;
        std::string contents;  // empty with `folder`: a folder stands where the file should be
        bool folder = false;
    };
    const Case cases[] = {
        {"not JSON", "{\"palyerName\": \"A\""},
        {"empty", ""},
        {"not an object", "[\"palyerName\", \"A\"]"},
        {"a value that is not a string", "{\"palyerName\": 3}"},
        {"ill-formed UTF-8", "{\"palyerName\": \"\xFF\"}"},
        {"unreadable", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh world for each case, so an error logged by one case cannot satisfy the check of
        // the next.
        LoggingWorld log;
        TempFolder dir;
        const fs::path file = dir.path() / Preferences::kFileName;
        if (c.folder) {
            // Creates both levels. The child makes the folder non-empty, so a plain fs::remove
            // could not clear it out of the way.
            fs::create_directories(file / "inside");
        } else {
            // The temporary stream closes at the end of this statement, so the bytes are on file
            // before the store opens.
            std::ofstream(file, std::ios::binary) << c.contents;
        }

        Preferences p(dir.path().string());
        EXPECT_FALSE(p.HasKey("palyerName"));
        EXPECT_NE(log.Errors().find("set aside as preferences.json.broken-"), std::string::npos)
            << log.Errors();
        // The broken copy is kept as it was, and the store works from a clean file.
        int aside = 0;
        for (const auto& e : fs::directory_iterator(dir.path())) {
            // rfind with position 0 matches only at the start of the name, which makes this a
            // starts-with test.
            if (e.path().filename().string().rfind("preferences.json.broken-", 0) != 0) continue;
            ++aside;
            if (!c.folder) {
                EXPECT_EQ(ReadFile(e.path()), c.contents);
            }
        }
        // Exactly one: zero would mean the broken copy was lost, two that it was set aside twice.
        EXPECT_EQ(aside, 1);
        EXPECT_TRUE(p.SetString("palyerName", "B"));
        // A second store reads the folder again, so "B" must have reached the file and not just
        // the memory of p.
        EXPECT_EQ(Preferences(dir.path().string()).GetString("palyerName"), "B");
    }
}

TEST(Preferences, AWriteCutShortBeforeItsRenameLeavesTheOldFile) {
    TempFolder dir;
    const std::string file = dir / Preferences::kFileName;
    {
        Preferences p(dir.path().string());
        ASSERT_TRUE(p.SetString("palyerName", "old"));
    }
    const std::string before = ReadFile(file);
    // The first half of a save, then the "crash": the temp file is written and flushed, never renamed.
    const std::string staged = Engine::StageFile(file, "{\"palyerName\": \"new\"}");
    EXPECT_TRUE(fs::exists(staged));
    // Staging in the target's own folder keeps both names on one filesystem, which a rename needs
    // to replace the old file in one step.
    EXPECT_EQ(fs::path(staged).parent_path(), dir.path());
    EXPECT_EQ(ReadFile(file), before);
    // Opens with the staged leftover still in place: the old value must load, and the next save
    // must not be blocked by it.
    Preferences p(dir.path().string());
    EXPECT_EQ(p.GetString("palyerName"), "old");
    EXPECT_TRUE(p.SetString("palyerName", "newer"));
    EXPECT_EQ(Preferences(dir.path().string()).GetString("palyerName"), "newer");
}

TEST(Preferences, TempFilesOfKilledSavesAreRemovedAtStart) {
    TempFolder dir;
    const std::string file = dir / Preferences::kFileName;
    std::vector<std::string> killed;
    for (int i = 0; i < 3; ++i) {
        killed.push_back(Engine::StageFile(file, "{}"));
        // Backdated by five minutes, because age is what separates these from the save in progress
        // staged below under the same naming.
        fs::last_write_time(killed.back(), fs::file_time_type::clock::now() - std::chrono::minutes(5));
    }
    // Written just now: another process's save in progress, which must keep it.
    const std::string inFlight = Engine::StageFile(file, "{}");
    // As old as the killed saves but named after another file, so it must survive on its name
    // alone.
    const std::string other = dir / "notes.json.tmp-abc123";
    std::ofstream(other) << "kept";
    fs::last_write_time(other, fs::file_time_type::clock::now() - std::chrono::minutes(5));

    // Nothing was ever renamed to the real file name, so the store starts empty although several
    // staged files hold valid JSON.
    Preferences p(dir.path().string());
    EXPECT_EQ(p.GetString("palyerName", "none"), "none");
    for (const std::string& k : killed)
        EXPECT_FALSE(fs::exists(k)) << k;
    EXPECT_TRUE(fs::exists(inFlight));
    EXPECT_TRUE(fs::exists(other));
}

TEST(Preferences, IllFormedUtf8InAValueNeverThrows) {
    TempFolder dir;
    Preferences p(dir.path().string());
    // Neither 0xFF nor 0xC0 can occur in UTF-8. Each becomes U+FFFD, the bytes EF BF BD, so the
    // four bytes set here are read back as eight.
    EXPECT_TRUE(p.SetString("palyerName", "A\xFF\xC0Z"));
    // The live store must already give the replaced text, so that a value does not change between
    // this run and the next.
    EXPECT_EQ(p.GetString("palyerName"), "A\xEF\xBF\xBD\xEF\xBF\xBDZ");
    EXPECT_EQ(Preferences(dir.path().string()).GetString("palyerName"), "A\xEF\xBF\xBD\xEF\xBF\xBDZ");
}

TEST(Preferences, AFailedSaveIsReportedAndTheValueKeptForTheRun) {
    LoggingWorld log;
    TempFolder dir;
    // A regular file stands where a parent folder is needed, so creating the folder fails whatever
    // the user's permissions.
    std::ofstream(dir / "file") << "x";
    Preferences p(dir / "file/prefs");  // a folder that cannot exist
    EXPECT_FALSE(p.SetString("palyerName", "A"));
    EXPECT_EQ(p.GetString("palyerName"), "A");
    EXPECT_NE(log.Errors().find("preferences: not saved"), std::string::npos) << log.Errors();
}

}  // namespace

TEST(Preferences, ADeletedKeyStaysDeleted) {
    TempFolder dir;
    {
        Preferences p(dir.path().string());
        ASSERT_TRUE(p.SetString("TutorialFinish", "Finish"));
        ASSERT_TRUE(p.SetString("palyerName", "Ann"));
        EXPECT_TRUE(p.DeleteKey("TutorialFinish"));
        // Deleting a key that was never set counts as success.
        EXPECT_TRUE(p.DeleteKey("never there"));
        EXPECT_FALSE(p.HasKey("TutorialFinish"));
    }
    Preferences again(dir.path().string());
    EXPECT_FALSE(again.HasKey("TutorialFinish"));
    // Comparing the whole map also shows that the deletion took no other key with it.
    EXPECT_EQ(again.Values(), (std::map<std::string, std::string>{{"palyerName", "Ann"}}));
}
