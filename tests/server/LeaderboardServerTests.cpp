// The shipped leaderboard service over real TLS on loopback: what it accepts and refuses, the order
// of the table, its size, durability across a restart, and concurrent posters losing nothing.
#include <gtest/gtest.h>
#include <httplib.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "CommitStats.h"
#include "LeaderboardServer.h"
#include "RateLimiter.h"
#include "SelfSignedCert.h"
#include "ServiceInstance.h"
#include "net/NetTestSupport.h"

namespace {

using namespace LeaderboardService;
using NetTest::TempFolder;

using ServerTest::Service;

// Starts the service on a temporary folder, posts forms to it and checks the HTTP status, the
// one-line answer, the table text and the number of stored rows. Table reads what a client gets, a
// single line of alternating names and scores, while Store().Count() looks at the database behind
// it, so together they tell a row that is not listed from one that was never stored. The
// statistics, the rate limiter and the certificate maker are tested directly, without a running
// service.
TEST(LeaderboardServer, ValidatesEachPostedField) {
    struct Case {
        // Params is a multimap: it can hold Id twice, which the duplicate-field row needs, and it
        // is sorted by key, so begin() is the Id whenever the form has one.
        httplib::Params form;
        int status;
        const char* reason;  // part of the one-line answer
    };
    // Names are measured in UTF-16 units, not bytes. Six of these make 12 units and pass, seven
    // make 14 and are refused, and twelve three-byte characters pass because their 36 bytes are
    // just 12 units.
    const std::string emoji = "\xF0\x9F\x98\x80";  // two UTF-16 units
    std::string sixEmoji, sevenEmoji;
    for (int i = 0; i < 6; ++i)
        sixEmoji += emoji;
    sevenEmoji = sixEmoji + emoji;
    std::string twelveChinese;
    for (int i = 0; i < 12; ++i)
        twelveChinese += "\xE5\xB0\x8F";
    // A score is plain digits: leading zeros are fine, but a sign, a space, a point or nothing at
    // all is refused. 2147483647 is the largest 32-bit value and one more is too large. The
    // twenty-digit number does not fit 64 bits either and must get the same answer instead of
    // wrapping round into the range.
    const std::vector<Case> cases = {
        {{{"Id", "Ann"}, {"Score", "300"}}, 200, "OK"},
        {{{"Id", "abcdefghijkl"}, {"Score", "0"}}, 200, "OK"},
        {{{"Id", twelveChinese}, {"Score", "2147483647"}}, 200, "OK"},
        {{{"Id", sixEmoji}, {"Score", "007"}}, 200, "OK"},
        {{{"Id", " "}, {"Score", "1"}}, 200, "OK"},
        {{{"Id", "abcdefghijklm"}, {"Score", "1"}}, 400, "longer than 12"},
        {{{"Id", sevenEmoji}, {"Score", "1"}}, 400, "longer than 12"},
        {{{"Id", ""}, {"Score", "1"}}, 400, "empty"},
        {{{"Id", "A\xFF"}, {"Score", "1"}}, 400, "UTF-8"},
        {{{"Id", "\xC0\x80"}, {"Score", "1"}}, 400, "UTF-8"},      // an overlong NUL
        {{{"Id", "\xED\xA0\x80"}, {"Score", "1"}}, 400, "UTF-8"},  // a surrogate
        {{{"Id", "A\nB"}, {"Score", "1"}}, 400, "control"},
        {{{"Id", "A\x7F"}, {"Score", "1"}}, 400, "control"},
        {{{"Id", "A\xC2\x85"}, {"Score", "1"}}, 400, "control"},
        {{{"Id", "A"}, {"Score", "-1"}}, 400, "Score"},
        {{{"Id", "A"}, {"Score", "+1"}}, 400, "Score"},
        {{{"Id", "A"}, {"Score", " 1"}}, 400, "Score"},
        {{{"Id", "A"}, {"Score", "1.5"}}, 400, "Score"},
        {{{"Id", "A"}, {"Score", ""}}, 400, "Score"},
        {{{"Id", "A"}, {"Score", "2147483648"}}, 400, "larger than"},
        {{{"Id", "A"}, {"Score", "99999999999999999999"}}, 400, "larger than"},
        {{{"Score", "1"}}, 400, "missing the field Id"},
        {{{"Id", "A"}}, 400, "missing the field Score"},
        {{{"Id", "A"}, {"Id", "B"}, {"Score", "1"}}, 400, "more than once"},
        {{{"Id", "A'); DROP TABLE scores;--"}, {"Score", "5"}}, 400, "longer than 12"},
        {{{"Id", "');DROP--"}, {"Score", "5"}}, 200, "OK"},
    };
    // Declared before the service and therefore destroyed after it, so the folder outlives the
    // database kept in it.
    TempFolder dir;
    Service s(dir);
    int accepted = 0;
    for (const Case& c : cases) {
        std::string reply;
        const int status = s.Post(c.form, &reply);
        SCOPED_TRACE(c.form.begin()->second + " -> " + reply);
        EXPECT_EQ(status, c.status);
        EXPECT_NE(reply.find(c.reason), std::string::npos);
        const std::size_t newline = reply.find('\n');
        EXPECT_TRUE(newline == std::string::npos || newline + 1 == reply.size());  // one line
        accepted += status == 200;
    }
    // Refused posts leave nothing behind, so the count is the six accepted rows. It also shows
    // that the name containing SQL was stored as text, since the table is still there to be
    // counted.
    EXPECT_EQ(s.server().Store().Count(), accepted);
}

TEST(LeaderboardServer, ACommaIsStoredAsTheFullWidthComma) {
    TempFolder dir;
    Service s(dir);
    // The table separates its fields with commas, so a plain comma inside a name would shift all
    // the fields behind it.
    ASSERT_EQ(s.Post("A,B", "300"), 200);
    ASSERT_EQ(s.Post(",", "1"), 200);
    // The literal is split before the B because a hex escape takes in all the hex digits that
    // follow, and B is one.
    EXPECT_EQ(s.Table(),
              "A\xEF\xBC\x8C"
              "B,300,\xEF\xBC\x8C,1");
}

TEST(LeaderboardServer, TheTableIsHighestFirstWithTiesInOrderOfArrival) {
    TempFolder dir;
    Service s(dir);
    EXPECT_EQ(s.Table(), "");
    for (const auto& [id, score] : std::vector<std::pair<std::string, std::string>>{
             {"a", "100"}, {"b", "300"}, {"c", "300"}, {"d", "200"}, {"e", "300"}, {"f", "0"}})
        ASSERT_EQ(s.Post(id, score), 200);
    // b, c and e share 300 and stay in the order they were posted, although d came between them.
    EXPECT_EQ(s.Table(), "b,300,c,300,e,300,d,200,a,100,f,0");
}

TEST(LeaderboardServer, GetAnswersTheTopNOnly) {
    TempFolder dir;
    // The second argument limits the answer, not the storage: all five rows are kept, as the count
    // below shows.
    Service s(dir, 3);
    for (int i = 1; i <= 5; ++i)
        ASSERT_EQ(s.Post("p" + std::to_string(i), std::to_string(i * 10)), 200);
    EXPECT_EQ(s.Table(), "p5,50,p4,40,p3,30");
    EXPECT_EQ(s.server().Store().Count(), 5);
}

TEST(LeaderboardServer, AcceptedScoresSurviveARestart) {
    TempFolder dir;
    {
        // The inner block ends this service before the next one opens the same folder, so the
        // second table can come only from what was written to disk.
        Service s(dir);
        ASSERT_EQ(s.Post("Ann", "5"), 200);
        ASSERT_EQ(s.Post("Bo", "7"), 200);
    }
    Service again(dir);
    EXPECT_EQ(again.Table(), "Bo,7,Ann,5");
}

TEST(LeaderboardServer, EightConcurrentPostersLoseNoRow) {
    TempFolder dir;
    // The limit is well above the 200 rows to be posted, so the table can list all of them for the
    // name check below.
    Service s(dir, 1000);
    constexpr int kClients = 8, kEach = 25;
    std::atomic<int> failures{0};
    std::vector<std::thread> posters;
    for (int c = 0; c < kClients; ++c)
        posters.emplace_back([&, c] {
            // One client per thread keeps the posts truly concurrent instead of queueing them on a
            // shared connection.
            const auto client = s.Client();
            for (int i = 0; i < kEach; ++i) {
                auto res = client->Post(
                    "/", httplib::Params{{"Id", "c" + std::to_string(c) + "-" + std::to_string(i)},
                                         {"Score", std::to_string(c * 100 + i)}});
                // An empty result means that no answer came at all; it counts as a failure just
                // like a wrong status.
                if (!res || res->status != 200) ++failures;
            }
        });
    for (auto& t : posters)
        t.join();
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(s.server().Store().Count(), kClients * kEach);
    std::set<std::string> names;
    const std::string table = s.Table();
    std::size_t start = 0;
    // Names are the even fields and scores the odd ones. The loop has no end condition of its own
    // because it stops at the field with no comma behind it, which is the last score.
    for (int field = 0;; ++field) {
        const std::size_t comma = table.find(',', start);
        if (field % 2 == 0) names.insert(table.substr(start, comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    // A set drops repeats, so 200 different names rule out a lost row whose place was taken by a
    // duplicate.
    EXPECT_EQ(names.size(), static_cast<std::size_t>(kClients * kEach));
    EXPECT_TRUE(names.count("c7-24"));
}

TEST(LeaderboardServer, AKeySentAgainStoresNoSecondRow) {
    struct Case {
        const char* key;
        int status;
        const char* reason;
    };
    // Held in named strings because Case stores a bare pointer, which stays valid only as long as
    // the string behind it. The two lengths stand on either side of the limit of 64.
    const std::string sixtyFour(64, 'a');
    const std::string sixtyFive(65, 'a');
    const std::vector<Case> cases = {
        {"0b7c1d2e-3f40-4a5b-8c6d-7e8f90a1b2c3", 200, "OK"},
        {sixtyFour.c_str(), 200, "OK"},
        {"Z", 200, "OK"},
        {"", 400, "Key must be 1 to 64"},
        {sixtyFive.c_str(), 400, "Key must be 1 to 64"},
        {"a_b", 400, "letters, digits or '-'"},
        {"a b", 400, "letters, digits or '-'"},
        {"\xE5\xB0\x8F", 400, "letters, digits or '-'"},
    };
    TempFolder dir;
    Service s(dir);
    int accepted = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        std::string reply;
        // Id and Score are the same in each row, so the key alone tells the posts apart.
        EXPECT_EQ(s.Post({{"Id", "A"}, {"Score", "5"}, {"Key", c.key}}, &reply), c.status);
        EXPECT_NE(reply.find(c.reason), std::string::npos) << reply;
        accepted += c.status == 200;
        // The same key again: answered as taken, and no second row.
        if (c.status == 200) {
            EXPECT_EQ(s.Post({{"Id", "A"}, {"Score", "5"}, {"Key", c.key}}, &reply), 200);
        }
    }
    // Three valid keys, each sent twice, leave three rows.
    EXPECT_EQ(s.server().Store().Count(), accepted);
    // Without a key every post is a row of its own, as before.
    ASSERT_EQ(s.Post("B", "1"), 200);
    ASSERT_EQ(s.Post("B", "1"), 200);
    EXPECT_EQ(s.server().Store().Count(), accepted + 2);
    // A repeated Key field is refused even though each of the two values would be valid by itself.
    EXPECT_EQ(s.Post({{"Id", "A"}, {"Score", "5"}, {"Key", "k"}, {"Key", "j"}}), 400);
}

TEST(LeaderboardServer, ADatabaseFromBeforeKeysGainsTheColumn) {
    TempFolder dir;
    {
        // Written with SQLite directly, under the file name the service opens, to give it a table
        // that has no key column but already holds a row.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((dir / "scores.db").c_str(), &db), SQLITE_OK);
        ASSERT_EQ(
            sqlite3_exec(db,
                         "CREATE TABLE scores (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL,"
                         " score INTEGER NOT NULL, created_at TEXT NOT NULL DEFAULT 'x');"
                         "INSERT INTO scores (name, score) VALUES ('Old', 9);",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
        // Closed before the service starts, so the test has no connection open on the database
        // while its table is changed.
        sqlite3_close(db);
    }
    Service s(dir);
    ASSERT_EQ(s.Post({{"Id", "New"}, {"Score", "3"}, {"Key", "k1"}}), 200);
    ASSERT_EQ(s.Post({{"Id", "New"}, {"Score", "3"}, {"Key", "k1"}}), 200);
    // The old row is kept and ranked with the new one, and New appears once, so the key was
    // remembered in the upgraded table.
    EXPECT_EQ(s.Table(), "Old,9,New,3");
}

TEST(LeaderboardServer, ABodyOverFourKibIsRefused) {
    TempFolder dir;
    Service s(dir);
    // The text before the padding is 17 bytes, so the body has 4113, just over the limit. Id and
    // Score are valid, which leaves the size as the reason for refusal.
    const std::string big = "Id=A&Score=1&pad=" + std::string(4096, 'x');
    auto res = s.Client()->Post("/", big, "application/x-www-form-urlencoded");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 413);
    EXPECT_EQ(res->body, "the body is larger than 4096 bytes\n");
    EXPECT_EQ(s.server().Store().Count(), 0);
}

TEST(LeaderboardServer, PostsOverTheRateLimitAreRefused) {
    TempFolder dir;
    // The third argument is the number of posts allowed per minute, so the fourth one below is
    // refused and stores nothing.
    Service s(dir, 50, 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(s.Post("A", "1"), 200);
    std::string reply;
    EXPECT_EQ(s.Post("A", "1", &reply), 429);
    EXPECT_EQ(reply, "more than 3 posts a minute from this address\n");
    EXPECT_EQ(s.Table(), "A,1,A,1,A,1");  // reading is not limited
}

TEST(CommitStats, BatchSizesFallIntoPowerOfTwoBuckets) {
    CommitStats stats;
    // The sizes sit on the edges of the buckets: 3 still belongs to 2-3 while 4 opens 4-7, and
    // 1023 falls in 512-1023 while 1024 and 5000 share the open last one.
    for (const std::size_t posts : {1, 2, 3, 4, 7, 8, 1023, 1024, 5000})
        stats.Transaction(posts, {}, {});
    const auto s = stats.Get();
    EXPECT_EQ(s.transactions, 9u);
    EXPECT_EQ(s.posts, 1u + 2 + 3 + 4 + 7 + 8 + 1023 + 1024 + 5000);
    EXPECT_EQ(s.largestBatch, 5000u);
    // Buckets that received nothing, such as those between 16 and 511, are left out of the text.
    EXPECT_NE(stats.Summary().find("sizes 1:1 2-3:2 4-7:2 8-15:1 512-1023:1 1024+:2;"), std::string::npos)
        << stats.Summary();
}

TEST(RateLimiter, CountsARollingMinutePerAddress) {
    auto now = RateLimiter::Clock::time_point{} + std::chrono::hours(1);
    // The limiter asks the lambda for the time, and the lambda reads the local variable by
    // reference, so adding to now moves its clock without any waiting.
    RateLimiter limit(30, [&] { return now; });
    for (int i = 0; i < 30; ++i)
        EXPECT_TRUE(limit.Allow("10.0.0.1"));
    EXPECT_FALSE(limit.Allow("10.0.0.1"));
    EXPECT_TRUE(limit.Allow("10.0.0.2"));
    now += std::chrono::seconds(59);
    // The 30 posts were all made at the same moment, so at 59 s they still fill the window; one
    // second later they have all left it together.
    EXPECT_FALSE(limit.Allow("10.0.0.1"));
    now += std::chrono::seconds(1);
    EXPECT_TRUE(limit.Allow("10.0.0.1"));
    // Quiet addresses are forgotten.
    now += std::chrono::minutes(2);
    // The call for a new address also drops the two whose posts are more than a minute old, so one
    // is left.
    EXPECT_TRUE(limit.Allow("10.0.0.3"));
    EXPECT_EQ(limit.TrackedAddresses(), 1u);
}

TEST(SelfSignedCert, MakesAPairOnceAndRefusesHalfAPair) {
    TempFolder dir;
    const CertFiles first = EnsureSelfSignedCert(dir / "c");
    EXPECT_TRUE(first.created);
    struct stat st {};
    ASSERT_EQ(::stat(first.key.c_str(), &st), 0);
    // The mask removes the file-type bits from the mode; what remains must let the owner alone
    // read and write the private key.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_FALSE(EnsureSelfSignedCert(dir / "c").created);
    std::filesystem::remove(first.cert);
    // With the certificate gone and the key still there, the call throws instead of quietly making
    // a new pair.
    EXPECT_THROW(EnsureSelfSignedCert(dir / "c"), std::runtime_error);
}

}  // namespace
