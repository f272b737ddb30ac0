// The leaderboard client in the real stage scene, against real TLS servers on loopback: the table's
// wire format, the ranking, the nickname, the failure modes (each leaves the cache as it was), and a
// round trip through the service the game ships.
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "LeaderboardServer.h"
#include "harness/TestGame.h"
#include "net/NetTestSupport.h"
#include "platform/net/HttpClient.h"
#include "platform/storage/Preferences.h"
#include "results/LeaderBoardManager.h"

namespace {

using Game::LeaderBoardManager;
using Game::Player;
using Harness::TestGame;
using NetTest::CannedTlsServer;
using NetTest::TempFolder;
using Rows = std::vector<std::pair<std::string, int>>;

// Runs the leaderboard client inside a headless game and reads the outcome from its cache, the
// request records and the log. Tests first let the fetch made at start-up finish, then change the
// server's answer or the address and ask again. Waiting means driving transfers and game frames
// together, since a finished exchange reaches its caller only at a frame. The helpers reach the
// game through process-wide accessors, so a TestGame has to be up before they are called. In the
// fixture the server answers "Z,1" until told otherwise, and that row later marks a cache nobody
// replaced.
Game::GameOptions Options(const std::string& url, const std::string& ca, const TempFolder& prefs,
                          int timeoutMs = 30000) {
    Game::GameOptions o = Harness::HeadlessOptions();
    o.leaderboardUrl = url;
    o.http.caFile = ca;
    o.http.totalTimeoutMs = timeoutMs;
    o.prefsDir = prefs / "prefs";
    return o;
}

LeaderBoardManager& Manager() {
    return *LeaderBoardManager::instance;
}
Engine::HttpClient& Http() {
    return Engine::HttpClient::Current();
}

// Keeps the order of the rows, so comparing two results also compares their order.
Rows Flat(const std::vector<Player>& rows) {
    Rows out;
    for (const Player& p : rows)
        out.emplace_back(p.Name(), p.Score());
    return out;
}

// Keeps two states apart: nullopt when no table was ever cached, and an empty Rows when an empty
// table was. Ranking throws in the first state and gives place 1 in the second.
std::optional<Rows> CachedRows() {
    const auto& cache = Manager().PlayerDatas();
    if (!cache.second) return std::nullopt;
    return Flat(*cache.second);
}

// Runs one frame per round until no request is in flight. The ASSERT leaves only this helper, so
// after a time-out the calling test still goes on.
void Settle(TestGame& g) {
    ASSERT_TRUE(NetTest::RunUntil(
        Http(), [] { return Http().InFlight() == 0; }, [&] { g.RunFrames(1); }));
    g.RunFrames(1);  // the frame point that resumes the last finished exchange
}

// After a successful fetch the error stays empty; after a failed one only the error is filled.
struct FetchResult {
    std::optional<Rows> rows;  // none: the fetch failed
    std::string error;
};

// Starts the fetch itself and steps frames until the task is done. Result() throws for a failed
// fetch, and the catch turns that into text the tests can search. The check is an EXPECT because a
// gtest ASSERT cannot be used in a function that returns a value.
FetchResult Fetch(TestGame& g) {
    Engine::Task<std::vector<Player>> t = Manager().GetData();
    EXPECT_TRUE(NetTest::RunUntil(
        Http(), [&] { return t.IsDone(); }, [&] { g.RunFrames(1); }));
    FetchResult r;
    try {
        r.rows = Flat(t.Result());
    } catch (const std::exception& e) {
        r.error = e.what();
    }
    return r;
}

std::vector<std::string> LogTexts(TestGame& g) {
    std::vector<std::string> out;
    for (const auto& l : g.world().logLines())
        out.push_back(l.text);
    return out;
}

// Searches the whole log for a substring, so a line written during start-up matches too.
bool Logged(TestGame& g, const std::string& part) {
    for (const auto& t : LogTexts(g))
        if (t.find(part) != std::string::npos) return true;
    return false;
}

// The members are built in the order declared: the certificate is written into dir, and the server
// needs the certificate. They go in reverse, so the server stops before its folder is removed. A
// TestGame local to a test is gone before either.
class LeaderBoardClient : public ::testing::Test {
  protected:
    LeaderBoardClient() : cert(NetTest::MakeCert(dir, "ca")), server(cert) { server.Answer(200, "Z,1"); }
    TempFolder dir;
    LeaderboardService::CertFiles cert;
    CannedTlsServer server;
};

TEST_F(LeaderBoardClient, TheServiceFetchesTheTableWhenItComesUp) {
    // Set before the game is built, because the first fetch begins with the game.
    server.Answer(200, "A,300,B,200");
    TestGame g(Options(server.Url(), cert.cert, dir));
    const auto before = LeaderBoardManager::Clock::now();
    Settle(g);
    EXPECT_EQ(server.Seen().requests, 1);
    EXPECT_EQ(CachedRows(), (Rows{{"A", 300}, {"B", 200}}));
    const auto stamp = Manager().PlayerDatas().first;
    EXPECT_LE(stamp, LeaderBoardManager::Clock::now());
    EXPECT_GE(stamp + std::chrono::seconds(1), before);  // the stamp is "now" (not the minimum time)
}

TEST_F(LeaderBoardClient, TheBodyIsReadByTheWireFormat) {
    struct Case {
        const char* body;
        std::optional<Rows> rows;  // none: the fetch fails
    };
    // Fields are split at commas and taken in pairs. A name is kept as it came, spaces and line
    // breaks included, while the score may have white space around it and a single sign.
    // 2147483648 is one above the largest 32-bit int and fails the fetch instead of wrapping
    // round.
    const Case cases[] = {
        {"A,300,B,200", Rows{{"A", 300}, {"B", 200}}},
        {"A,300,B", std::nullopt},  // odd field count
        {"A,300,", std::nullopt},   // an empty last field
        {"A, 300", Rows{{"A", 300}}},
        {" A,300", Rows{{" A", 300}}},
        {"A,\t+300 \r\n,B,-7", Rows{{"A", 300}, {"B", -7}}},
        {"A\nB,1", Rows{{"A\nB", 1}}},
        {"A,2147483647,B,-2147483648", Rows{{"A", 2147483647}, {"B", -2147483648}}},
        {"A,2147483648", std::nullopt},
        {"A,3 00", std::nullopt},
        {"A,++3", std::nullopt},
        {"A,", std::nullopt},
        {",", std::nullopt},
        // A name holding a comma shifts the fields: a failure, or rows unlike those stored ("a,1,x", 2).
        {"Jo,hn,300", std::nullopt},
        {"a,1,x,2", Rows{{"a", 1}, {"x", 2}}},
        // No rows is an empty body: an empty table (a new leaderboard must be able to take its first score).
        {"", Rows{}},
    };
    TestGame g(Options(server.Url(), cert.cert, dir));
    Settle(g);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("body: '") + c.body + "'");
        // Each case starts from a fresh "Z,1" table. Without it, a failing body would be compared
        // with rows left by the case before.
        server.Answer(200, "Z,1");
        ASSERT_TRUE(Fetch(g).rows);
        const auto stampBefore = Manager().PlayerDatas().first;
        server.Answer(200, c.body);
        const FetchResult r = Fetch(g);
        EXPECT_EQ(r.rows, c.rows) << r.error;
        if (c.rows) {
            EXPECT_EQ(CachedRows(), c.rows);
        } else {
            // One bad field rejects the whole body: neither the rows nor the time stamp may move.
            EXPECT_EQ(CachedRows(), (Rows{{"Z", 1}}));
            EXPECT_EQ(Manager().PlayerDatas().first, stampBefore);
        }
    }
}

TEST_F(LeaderBoardClient, IllFormedUtf8InANameIsReadAsText) {
    // The literal is split because a hex escape takes every hex digit that follows, and "A" is
    // one. The byte FF cannot occur in UTF-8; it is read as the replacement character EF BF BD and
    // the rest of the name survives.
    server.Answer(200,
                  "\xFF"
                  "A,5");
    TestGame g(Options(server.Url(), cert.cert, dir));
    Settle(g);
    EXPECT_EQ(CachedRows(), (Rows{{"\xEF\xBF\xBD"
                                   "A",
                                   5}}));
}

// The place is one more than the number of rows scoring at least as much. With 500, 300, 300 and
// 100, a score of 300 has three such rows and gets 4, while 301 has only one and gets 2.
TEST_F(LeaderBoardClient, TheRankIsThePlaceBehindEqualScores) {
    struct Case {
        const char* body;
        int score;
        int rank;
    };
    // Scores run from 1000 down to 951, so a score of 10 is behind all fifty rows. The first entry
    // has no leading comma, which would add an empty field and shift the pairs.
    std::string fifty;
    for (int i = 0; i < 50; ++i)
        fifty += (i ? ",p" : "p") + std::to_string(i) + "," + std::to_string(1000 - i);
    const Case cases[] = {
        {"a,500,b,300,c,300,d,100", 300, 4},
        {"a,500,b,300,c,300,d,100", 301, 2},
        {"a,500,b,300,c,300,d,100", 600, 1},
        {"a,500,b,300,c,300,d,100", 50, 5},
        {"d,100,c,300,a,500,b,300", 300, 4},  // the order received does not matter
        {"d,100,c,300,a,500,b,300", 50, 5},
        {"a,500,Temp,300,b,300", 300, 2},  // a cached "Temp" row of that score is found first
        {"", 0, 1},
    };
    TestGame g(Options(server.Url(), cert.cert, dir));
    Settle(g);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.body) + " / " + std::to_string(c.score));
        server.Answer(200, c.body);
        const auto before = Fetch(g).rows;
        ASSERT_TRUE(before);
        EXPECT_EQ(Manager().CheckIfScoreIsInLeaderboard(c.score), c.rank);
        EXPECT_EQ(CachedRows(), before);  // ranking works on a copy
    }
    server.Answer(200, fifty);
    ASSERT_TRUE(Fetch(g).rows);
    EXPECT_EQ(Manager().CheckIfScoreIsInLeaderboard(10), 51);
}

TEST_F(LeaderBoardClient, RankingBeforeAnyTableIsAnError) {
    // The start-up fetch fails, so no table exists at all, unlike the empty body that ranks a
    // score first.
    server.Answer(500, "down");
    TestGame g(Options(server.Url(), cert.cert, dir));
    Settle(g);
    EXPECT_THROW(Manager().CheckIfScoreIsInLeaderboard(10), std::logic_error);
}

TEST_F(LeaderBoardClient, FailuresLeaveTheCacheAsItWas) {
    const TempFolder other;
    // Issued separately from the certificate the game is told to trust, so the handshake with this
    // server must fail.
    const auto otherCert = NetTest::MakeCert(other, "other");
    CannedTlsServer otherCa(otherCert);
    otherCa.Answer(200, "X,9");
    CannedTlsServer failing(cert);
    // The first port turns connections away; the second never replies.
    NetTest::RawPort refused(false), silent(true);
    // Far above the default response limit of 1 << 20 bytes.
    const std::string tenMegabytes(10 * 1024 * 1024, '7');

    struct Case {
        const char* what;
        std::string url;
        // Runs just before the fetch, since three cases share one server and each needs its own
        // answer.
        std::function<void()> setUp;
        const char* error;  // part of the request's error
        int timeoutMs;      // the request's whole time-out
    };
    // Room for a loaded CI machine where the limit must not be reached; the server that never answers
    // gets a short one of its own, so the suite does not wait on it.
    constexpr int kAnswers = 6000, kSilence = 300;
    // "onnect" matches with either a capital or a small c. The chunked case matters because such a
    // response announces no length, so the limit has to act while the data arrives.
    const std::vector<Case> cases = {
        {"connection refused", refused.Url(), [] {}, "onnect", kAnswers},
        {"HTTP 500", failing.Url(), [&] { failing.Answer(500, "A,1"); }, "HTTP status 500", kAnswers},
        {"a certificate from another CA", otherCa.Url(), [] {}, "certificate", kAnswers},
        // curl says "timed out" or, when the limit falls in the TLS handshake, "SSL connection timeout".
        {"a server that never answers", silent.Url(), [] {}, "time", kSilence},
        {"a 10 MB body", failing.Url(), [&] { failing.Answer(200, "A," + tenMegabytes); }, "larger than",
         kAnswers},
        {"a 10 MB body in chunks", failing.Url(), [&] { failing.Answer(200, "A," + tenMegabytes, true); },
         "larger than", kAnswers},
    };
    TestGame g(Options(server.Url(), cert.cert, dir, kAnswers));
    Settle(g);
    ASSERT_EQ(CachedRows(), (Rows{{"Z", 1}}));
    const auto stamp = Manager().PlayerDatas().first;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.setUp();
        // Copies the current settings and changes only the time-out, so the CA file and the size
        // limit stay in force.
        Engine::HttpSettings settings = Http().Settings();
        settings.totalTimeoutMs = c.timeoutMs;
        Http().SetSettings(settings);
        // Redirects the running manager, so the table from the good server is still cached when
        // the fetch fails.
        Manager().uri = c.url;
        const FetchResult r = Fetch(g);
        EXPECT_FALSE(r.rows);
        EXPECT_EQ(CachedRows(), (Rows{{"Z", 1}}));
        EXPECT_EQ(Manager().PlayerDatas().first, stamp);
        const Engine::HttpRecord& last = Http().Records().back();
        EXPECT_FALSE(last.ok);
        EXPECT_NE(last.error.find(c.error), std::string::npos) << last.error;
        // The error given to the caller must contain the HTTP client's own text.
        EXPECT_NE(r.error.find(last.error), std::string::npos) << r.error;
    }
    // The certificate is refused before any request is sent.
    EXPECT_EQ(otherCa.Seen().requests, 0);
}

TEST_F(LeaderBoardClient, TheNicknameLivesInThePreferences) {
    TestGame g(Options(server.Url(), cert.cert, dir));
    // A leftover value shows that the call clears its argument when no nickname is stored.
    std::string name = "stale";
    EXPECT_FALSE(Manager().CheckNameIfSet(name));
    EXPECT_EQ(name, "");
    Manager().SetLeaderBoardName("\xE5\xB0\x8F\xE6\x98\x8E");
    EXPECT_TRUE(Manager().CheckNameIfSet(name));
    EXPECT_EQ(name, "\xE5\xB0\x8F\xE6\x98\x8E");
    // Reads through a second Preferences object on the same folder, so the name must have reached
    // storage.
    EXPECT_EQ(Engine::Preferences(dir / "prefs").GetString(LeaderBoardManager::NAMEKEY),
              "\xE5\xB0\x8F\xE6\x98\x8E");
}

TEST_F(LeaderBoardClient, AFailedPostOnlyReachesTheLog) {
    TestGame g(Options(server.Url(), cert.cert, dir));
    Settle(g);
    server.Answer(500, "no");
    Manager().PostData("A", 5);
    // The outcome of a post is seen only in the log, so the exchange has to finish before the log
    // is searched.
    Settle(g);
    EXPECT_TRUE(Logged(g, "leaderboard: the post failed: HTTP status 500"));
    EXPECT_FALSE(Logged(g, "Success"));
    EXPECT_EQ(CachedRows(), (Rows{{"Z", 1}}));
}

TEST(LeaderBoardService, TheGamePostsAndFetchesThroughTheShippedService) {
    TempFolder dir;
    const auto cert = NetTest::MakeCert(dir, "ca");
    LeaderboardService::ServerOptions so;
    // Port 0 lets the system pick a free port, so Port() is read after Start().
    so.port = 0;
    so.db = dir / "scores.db";
    so.cert = cert.cert;
    so.key = cert.key;
    so.log = [](const std::string&) {};
    LeaderboardService::LeaderboardServer service(so);
    service.Start();
    const std::string url = "https://127.0.0.1:" + std::to_string(service.Port()) + "/";

    TestGame g(Options(url, cert.cert, dir));
    Settle(g);
    EXPECT_EQ(CachedRows(), Rows{});  // a new leaderboard: an empty table, ready to rank against
    EXPECT_EQ(Manager().CheckIfScoreIsInLeaderboard(120), 1);

    // The comma would split the name on the wire. It comes back as a full-width comma, which keeps
    // the row at two fields.
    Manager().PostData("Ann,B", 120);
    Manager().PostData("Bo", 300);
    Settle(g);
    const auto log = LogTexts(g);
    EXPECT_EQ(std::count(log.begin(), log.end(), "Success"), 2);
    EXPECT_EQ(std::count(log.begin(), log.end(), "OK"), 2);
    EXPECT_EQ(CachedRows(), Rows{});  // a post leaves the cache alone

    // The higher score comes first although it was posted second.
    EXPECT_EQ(Fetch(g).rows, (Rows{{"Bo", 300},
                                   {"Ann\xEF\xBC\x8C"
                                    "B",
                                    120}}));
    const auto report = g.host().Report()["leaderboard"];
    EXPECT_EQ(report["rows"], nlohmann::ordered_json::parse(R"([["Bo", 300], ["Ann，B", 120]])"));
    EXPECT_TRUE(report["fetched_at"].is_string());
    // One fetch at start-up, two posts and the fetch above; index 1 is therefore the first post.
    ASSERT_EQ(report["requests"].size(), 4u);
    for (const auto& r : report["requests"])
        EXPECT_EQ(r["ok"], true) << r.dump();
    EXPECT_EQ(report["requests"][1]["method"], "POST");
}

TEST(LeaderBoardReport, WithoutAnEndpointTheFetchFailsIntoTheLog) {
    TempFolder dir;
    Game::GameOptions o = Harness::HeadlessOptions();
    o.prefsDir = dir / "prefs";
    TestGame g(o);
    // No waiting is needed: without an address the request has already failed by the time the game
    // is built, yet it is still recorded.
    const auto report = g.host().Report()["leaderboard"];
    EXPECT_TRUE(report["rows"].is_null());
    EXPECT_TRUE(report["fetched_at"].is_null());
    ASSERT_EQ(report["requests"].size(), 1u);
    EXPECT_EQ(report["requests"][0]["method"], "GET");
    EXPECT_EQ(report["requests"][0]["ok"], false);
    EXPECT_EQ(report["requests"][0]["error"], "no address given");
    EXPECT_TRUE(Logged(g, "leaderboard: the fetch failed: no address given"));
}

}  // namespace
