// The game's preferences folder: SDL's per-user path by default, an override when set, and folders
// inside it created on demand.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "platform/storage/PrefsFolder.h"

namespace {

namespace fs = std::filesystem;
using Engine::PrefsFolder;

// The process id keeps test runs going on at the same time apart. Only the path is built; callers
// clear leftovers and create what they need.
fs::path UniqueDir(const std::string& what) {
    return fs::temp_directory_path() / ("arrow-" + what + "-" + std::to_string(::getpid()));
}

TEST(PrefsFolder, DefaultsToTheUsersDataFolderForTheGame) {
    const fs::path home = UniqueDir("xdg");
    fs::remove_all(home);
    ::setenv("XDG_DATA_HOME", home.c_str(), 1);  // SDL's folder for per-user data on Linux
    // The override is static and shared by all tests in the process, so one left set would hide
    // the default path checked here.
    PrefsFolder::SetOverride("");
    EXPECT_EQ(PrefsFolder::Path(), (home / "ArrowRunner" / "ArrowRunner").string() + "/");
    EXPECT_TRUE(fs::is_directory(home / "ArrowRunner" / "ArrowRunner"));
    // The returned path ends in a slash, like Path(), and asking for it is what creates the
    // folder.
    EXPECT_EQ(PrefsFolder::Subfolder("screenshots"),
              (home / "ArrowRunner" / "ArrowRunner" / "screenshots").string() + "/");
    EXPECT_TRUE(fs::is_directory(home / "ArrowRunner" / "ArrowRunner" / "screenshots"));
    ::unsetenv("XDG_DATA_HOME");
    fs::remove_all(home);
}

TEST(PrefsFolder, AnOverrideIsCreatedAndSubfoldersMustBePlainNames) {
    // The parent is missing too, so Path() has to create more than one level.
    const fs::path dir = UniqueDir("prefs-override") / "nested";
    fs::remove_all(dir.parent_path());
    PrefsFolder::SetOverride(dir.string());
    EXPECT_EQ(PrefsFolder::Path(), dir.string() + "/");
    EXPECT_TRUE(fs::is_directory(dir));
    // A subfolder must be a single name: empty, dot names and both separators are refused, the
    // backslash even where the system allows it in file names.
    for (const char* bad : {"", ".", "..", "a/b", "../up", "a\\b"})
        EXPECT_THROW(PrefsFolder::Subfolder(bad), std::invalid_argument) << bad;
    PrefsFolder::SetOverride("");
    fs::remove_all(dir.parent_path());
}

TEST(PrefsFolder, AFileInTheWayIsAClearError) {
    const fs::path file = UniqueDir("prefs-file");
    fs::remove_all(file);
    {
        std::FILE* f = std::fopen(file.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fclose(f);
    }
    // Setting the override does not throw here; the file in the way is only reported when Path()
    // is asked for.
    PrefsFolder::SetOverride(file.string());
    EXPECT_THROW(PrefsFolder::Path(), std::runtime_error);
    PrefsFolder::SetOverride("");
    fs::remove(file);
}

}  // namespace
