// Where the leaderboard's endpoint, CA and HTTP limits come from: flags, or the settings file.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "app/GameOptions.h"
#include "net/NetTestSupport.h"

namespace {

// Feeds argument lists to the option parser as a command line would arrive, with a program name
// put in front. An empty result means the options were accepted and the game may start; a number
// is the exit code. The tests write settings files into a temporary folder and check the values
// that come out or the error printed.
std::optional<int> Parse(std::vector<std::string> args, Game::GameOptions& out) {
    args.insert(args.begin(), "arrow-runner");
    // The pointers refer into args, which must not change until parsing is over.
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    return Game::ParseOptions(static_cast<int>(argv.size()), argv.data(), out);
}

TEST(LeaderBoardSettings, FlagsAndTheSettingsFileGiveTheEndpointAndLimits) {
    NetTest::TempFolder dir;
    const std::string ca = dir / "ca.pem";
    // The file has to exist, as a missing CA is an error; its content is not checked at this
    // point.
    std::ofstream(ca) << "pem";
    const std::string settings = dir / "settings.ini";
    std::ofstream(settings) << "leaderboard = \"https://scores.example:8443/\"\nleaderboard-ca = \"" << ca
                            << "\"\nhttp-timeout = 2.5\nhttp-max-response = 4096\nprefs-dir = \""
                            << (dir / "p") << "\"\n";

    Game::GameOptions fromFile;
    ASSERT_EQ(Parse({"--settings", settings}, fromFile), std::nullopt);
    EXPECT_EQ(fromFile.leaderboardUrl, "https://scores.example:8443/");
    EXPECT_EQ(fromFile.http.caFile, ca);
    // 2.5 seconds become 2500 ms, while the connect limit, which the file does not set, keeps its
    // default.
    EXPECT_EQ(fromFile.http.totalTimeoutMs, 2500);
    EXPECT_EQ(fromFile.http.connectTimeoutMs, 10000);
    EXPECT_EQ(fromFile.http.maxResponseBytes, 4096);
    EXPECT_EQ(fromFile.prefsDir, dir / "p");

    // The same file is read again, but the address on the command line takes precedence.
    Game::GameOptions flagWins;
    ASSERT_EQ(Parse({"--settings", settings, "--leaderboard", "https://127.0.0.1:9/"}, flagWins),
              std::nullopt);
    EXPECT_EQ(flagWins.leaderboardUrl, "https://127.0.0.1:9/");

    Game::GameOptions defaults;
    ASSERT_EQ(Parse({}, defaults), std::nullopt);
    EXPECT_EQ(defaults.leaderboardUrl, "");
    EXPECT_EQ(defaults.http.caFile, "");
    EXPECT_EQ(defaults.http.maxResponseBytes, 1 << 20);
}

TEST(LeaderBoardSettings, ABadSettingIsAClearErrorWithExitCodeTwo) {
    NetTest::TempFolder dir;
    const std::string plain = dir / "plain.ini";
    // An address without TLS is refused from the file just as from a flag.
    std::ofstream(plain) << "leaderboard = \"http://127.0.0.1/\"\n";
    const std::vector<std::vector<std::string>> cases = {
        {"--leaderboard", "http://127.0.0.1/"},    {"--leaderboard", "127.0.0.1"},
        {"--leaderboard-ca", dir / "missing.pem"}, {"--http-timeout", "0"},
        {"--settings", dir / "missing.ini"},       {"--settings", plain},
    };
    for (const auto& args : cases) {
        Game::GameOptions o;
        testing::internal::CaptureStderr();
        EXPECT_EQ(Parse(args, o), 2) << args[0] << " " << args[1];
        const std::string err = testing::internal::GetCapturedStderr();
        // Exactly one line break means a single-line message.
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    }
}

}  // namespace
