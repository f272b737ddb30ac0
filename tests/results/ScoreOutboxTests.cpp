// The score outbox against the shipped service on loopback: a score posted while the service is down
// arrives once it is back, an answer lost after the commit never doubles a score, a refused score is
// dropped, and a score left by a game that was killed is sent at the next launch.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "platform/core/Time.h"
#include "results/LeaderBoardManager.h"
#include "results/ResultsTestSupport.h"
#include "results/ScoreOutbox.h"

namespace {

using Game::LeaderBoardManager;
using Game::ScoreOutbox;
using Harness::TestGame;
using NetTest::TempFolder;
using ResultsTest::Service;

// The game's files get a subfolder of their own, beside the service's certificate and scores.db in
// the same temp folder. A second game given the same folder therefore finds the outbox the first
// one left.
std::string Prefs(const TempFolder& dir) {
    return dir / "prefs";
}

std::size_t Pending() {
    return ScoreOutbox::Current().Entries().size();
}

// Reads the raw file, not the outbox in memory. A file that cannot be opened gives an empty
// string, so it can be told apart from an emptied outbox, which is written as "[]".
std::string OutboxFile(const TempFolder& dir) {
    std::ifstream in(Prefs(dir) + "/" + ScoreOutbox::kFileName);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

TEST(ScoreOutbox, AScorePostedWhileTheServiceIsDownArrivesWhenItIsBack) {
    TempFolder dir;
    ResultsTest::ReservedPort reserved;  // refuses until the service comes back on it
    const int port = reserved.Port();
    // The certificate must exist before the service does, because the game is given its path when
    // it is built. Service later uses the same folder and name.
    NetTest::MakeCert(dir, "ca");
    TestGame g(ResultsTest::Options(reserved.Url(), (dir / "ca") + "/cert.pem", Prefs(dir)));
    LeaderBoardManager::instance->PostData("Ann", 120);
    g.RunFrames(1);
    EXPECT_TRUE(ResultsTest::Logged(g, "leaderboard: the post failed:"));
    // Also guards the Entries()[0] below, which has no element when nothing is pending.
    ASSERT_EQ(Pending(), 1u);
    EXPECT_NE(OutboxFile(dir).find("\"Ann\""), std::string::npos);  // on disk before any answer
    const std::string key = ScoreOutbox::Current().Entries()[0].Key;
    EXPECT_EQ(g.host().Report()["outbox"][0]["Key"], key);

    // Retries at 2, 4, 8 s of unscaled time: the time scale does not stretch them.
    Engine::Time::SetTimeScale(0);
    // Delays of 2 and 4 s put the retries at about 2 and 6 s after the first failure. Five seconds
    // take in only the first of them, which is refused as well.
    g.RunSeconds(5);
    EXPECT_EQ(ResultsTest::CountLogged(g, "Success"), 0);
    Service back(dir, port);
    // This runs to about 13.5 s, past the retry at 6 s but short of the one at 14 s, so the score
    // has to go through on the first attempt that meets a live service.
    g.RunSeconds(8.5);
    Engine::Time::SetTimeScale(1);
    EXPECT_EQ(Pending(), 0u);
    EXPECT_EQ(ResultsTest::CountLogged(g, "Success"), 1);
    EXPECT_EQ(back.Store().Count(), 1);
    EXPECT_EQ(OutboxFile(dir), "[]");
}

TEST(ScoreOutbox, TheBackoffDoublesUpToFiveMinutes) {
    TempFolder dir;
    NetTest::RawPort refused(false);
    TestGame g(ResultsTest::Options(refused.Url(), "", Prefs(dir)));
    LeaderBoardManager::instance->PostData("Ann", 1);
    std::vector<double> attempts;
    // Keeps its place in the growing record list across frames, so that each request is looked at
    // once.
    std::size_t seen = 0;
    // 72000 frames are 20 minutes at 60 frames a second. The nine gaps checked below add up to 510
    // + 300 = 810 s, so the run is long enough for the ten attempts they need.
    for (int frame = 0; frame < 60 * 60 * 20; ++frame) {
        g.RunFrames(1);
        const auto& records = Engine::HttpClient::Current().Records();
        for (; seen < records.size(); ++seen)
            if (records[seen].method == "POST") attempts.push_back(Engine::Time::unscaledTime());
    }
    ASSERT_GE(attempts.size(), 10u);
    std::vector<int> gaps;
    // Time moves in whole frames, so a gap can be slightly off its delay; adding 0.5 before the
    // cut rounds it, as 2.02 to 2.
    for (std::size_t i = 1; i < attempts.size(); ++i)
        gaps.push_back(static_cast<int>(attempts[i] - attempts[i - 1] + 0.5));
    // Doubling 256 would give 512; the ninth gap shows the cap of 300 s instead.
    EXPECT_EQ(std::vector<int>(gaps.begin(), gaps.begin() + 9),
              (std::vector<int>{2, 4, 8, 16, 32, 64, 128, 256, 300}));
}

TEST(ScoreOutbox, AnAnswerLostAfterTheCommitNeverDoublesTheScore) {
    TempFolder dir;
    ResultsTest::ReservedPort reserved;
    const int port = reserved.Port();
    // Started before the game, since fork carries only the calling thread into the child and a
    // lock held by another thread would stay locked there.
    ResultsTest::DoomedService doomed(dir, port);
    TestGame g(ResultsTest::Options("https://127.0.0.1:" + std::to_string(port) + "/",
                                    (dir / "ca") + "/cert.pem", Prefs(dir)));
    LeaderBoardManager::instance->PostData("Bo", 300);
    g.RunFrames(1);  // the service stored the row and died before answering
    // Dead() also waits for the exit, so the child is gone before the next service opens the same
    // port and database.
    EXPECT_TRUE(doomed.Dead());
    ASSERT_EQ(Pending(), 1u);
    Service back(dir, port);
    EXPECT_EQ(back.Store().Count(), 1);  // the row did reach the disk
    // Covers the first retry, due at 2 s. The same score is posted again and logged as a success,
    // yet the count below stays at 1.
    g.RunSeconds(2.5);
    EXPECT_EQ(Pending(), 0u);
    EXPECT_EQ(ResultsTest::CountLogged(g, "Success"), 1);
    EXPECT_EQ(back.Store().Count(), 1);
}

TEST(ScoreOutbox, ARefusedScoreIsDroppedAndOtherFailuresAreKept) {
    struct Case {
        int status;
        bool kept;
    };
    const Case cases[] = {{400, false}, {413, false}, {500, true}, {429, true}, {503, true}, {404, true}};
    TempFolder dir;
    const auto cert = NetTest::MakeCert(dir, "canned");
    NetTest::CannedTlsServer server(cert);
    TestGame g(ResultsTest::Options(server.Url(), cert.cert, Prefs(dir)));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        server.Answer(c.status, "no");
        // Kept scores pile up from case to case, four by the end, so each case is measured against
        // the count just before it.
        const std::size_t before = Pending();
        // The status doubles as the score, which lets the check after the loop recognise the last
        // post by Score=404.
        LeaderBoardManager::instance->PostData("Cy", c.status);
        g.RunFrames(1);
        EXPECT_EQ(Pending(), before + (c.kept ? 1 : 0));
        if (!c.kept) {
            EXPECT_TRUE(
                ResultsTest::Logged(g, "HTTP status " + std::to_string(c.status) +
                                           "; the service will never take this score, so it is dropped"));
        }
    }
    // The post carries the key as a third form field.
    EXPECT_NE(server.Seen().lastBody.find("Id=Cy&Score=404&Key="), std::string::npos)
        << server.Seen().lastBody;
}

TEST(ScoreOutbox, AScoreLeftByAKilledGameIsSentAtTheNextLaunch) {
    TempFolder dir;
    ResultsTest::ReservedPort reserved;
    const int port = reserved.Port();
    const std::string url = reserved.Url();
    NetTest::MakeCert(dir, "ca");
    std::string key;
    {
        TestGame g(ResultsTest::Options(url, (dir / "ca") + "/cert.pem", Prefs(dir)));
        LeaderBoardManager::instance->PostData("Dee", 77);
        g.RunFrames(1);
        ASSERT_EQ(Pending(), 1u);
        // Copied out of the block so that the file can be searched for it after the first game is
        // gone.
        key = ScoreOutbox::Current().Entries()[0].Key;
    }  // what a kill leaves: the file, written before the first send
    EXPECT_NE(OutboxFile(dir).find(key), std::string::npos);
    Service back(dir, port);
    TestGame again(ResultsTest::Options(url, back.Ca(), Prefs(dir)));
    // No frame is run here: building the second game is enough for the old score to be sent and
    // answered.
    EXPECT_EQ(Pending(), 0u);
    EXPECT_EQ(back.Store().Count(), 1);
    EXPECT_EQ(ResultsTest::CountLogged(again, "Success"), 1);
}

TEST(ScoreOutbox, ABrokenFileIsSetAsideAndTheGameGoesOn) {
    TempFolder dir;
    // An ofstream does not create folders, and no game has run yet to make this one.
    std::filesystem::create_directories(Prefs(dir));
    // The unnamed stream closes at the end of the statement, so the text is on disk before the
    // game starts.
    std::ofstream(Prefs(dir) + "/" + ScoreOutbox::kFileName) << "{not json";
    NetTest::RawPort refused(false);
    TestGame g(ResultsTest::Options(refused.Url(), "", Prefs(dir)));
    EXPECT_EQ(Pending(), 0u);
    EXPECT_TRUE(ResultsTest::Logged(g, "is not a list of scores; set aside as"));
    LeaderBoardManager::instance->PostData("Eve", 1);
    // Checked without running a frame: PostData puts the entry in the outbox at once.
    EXPECT_EQ(Pending(), 1u);
}

TEST(ScoreOutbox, KeysAreFreshAndWellFormed) {
    std::set<std::string> keys;
    for (int i = 0; i < 1000; ++i) {
        const std::string k = ScoreOutbox::NewKey();
        ASSERT_EQ(k.size(), 36u);
        for (const char c : k)
            ASSERT_TRUE(std::isxdigit(static_cast<unsigned char>(c)) || c == '-') << k;
        keys.insert(k);
    }
    // The set drops repeats, so a full 1000 means that no key came twice.
    EXPECT_EQ(keys.size(), 1000u);
}

}  // namespace
