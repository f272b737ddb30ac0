// The same behaviour on both storage engines, through the whole service: the order of the table,
// the idempotency key, the top-N size and persistence; and on PostgreSQL, two instances sharing one
// table and one rate limit. PostgreSQL runs for real (a server the test starts itself).
#include <gtest/gtest.h>
#include <httplib.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "LeaderboardServer.h"
#include "LocalPostgres.h"
#include "PostgresScoreStore.h"
#include "SelfSignedCert.h"
#include "ServiceInstance.h"
#include "TopTable.h"
#include "net/NetTestSupport.h"

namespace {

using namespace LeaderboardService;
using NetTest::TempFolder;
using ServerTest::LocalPostgres;

// Runs the same checks against a SQLite file and a PostgreSQL server, chosen by the test
// parameter. SetUp turns the engine into one database address, which the tests hand either to a
// whole service instance or straight to OpenScoreStore. Two further tests leave the parameter
// aside: one puts two service instances on a single PostgreSQL database, the other takes rows
// through the notification encoding and back. Tests that need the server skip themselves where it
// is not installed.
constexpr const char* kNoPostgres =
    "PostgreSQL is not installed here (scripts/setup installs the package postgresql)";

using Instance = ServerTest::Service;

enum class Engine { Sqlite, Postgres };

// The address in db_ is all a test sees of its engine: a file path for SQLite, a connection URI
// for PostgreSQL. Members are destroyed in reverse order, so the server goes before the temporary
// folder.
class BothEngines : public ::testing::TestWithParam<Engine> {
  protected:
    void SetUp() override {
        if (GetParam() == Engine::Sqlite) {
            db_ = dir_ / "scores.db";
            return;
        }
        // A skip in SetUp keeps the test body from running, so an empty db_ never reaches a test.
        if (!LocalPostgres::Available()) GTEST_SKIP() << kNoPostgres;
        pg_ = std::make_unique<LocalPostgres>();
        db_ = pg_->Uri();
    }
    TempFolder dir_;
    std::unique_ptr<LocalPostgres> pg_;
    std::string db_;
};

TEST_P(BothEngines, OrderIdempotencyTopAndPersistenceAreTheSame) {
    struct Step {
        const char* id;
        int score;
        const char* key;
    };
    // Eight posts, six rows: the second "k-1" is a plain repeat, and "x" brings "k-2" again under
    // another name and score. Both are still answered with 200.
    const std::vector<Step> steps = {{"a", 100, ""},    {"b", 300, "k-1"}, {"c", 300, ""},
                                     {"b", 300, "k-1"}, {"d", 200, "k-2"}, {"e", 300, ""},
                                     {"x", 999, "k-2"}, {"f", 0, ""}};
    {
        Instance s(dir_, db_, 4);
        EXPECT_EQ(s.Table(), "");
        for (const Step& st : steps)
            EXPECT_EQ(s.Post(st.id, st.score, st.key), 200) << st.id;
        EXPECT_EQ(s.server().Store().Count(), 6);  // the repeated keys added nothing
        // The table size of 4 cuts off a and f. The three scores of 300 keep their order of
        // arrival: b, c, e.
        EXPECT_EQ(s.Table(), "b,300,c,300,e,300,d,200");
    }
    // The first instance has closed with its scope, so these rows can only come from the database.
    // The larger size shows all six.
    Instance again(dir_, db_, 50);
    EXPECT_EQ(again.Table(), "b,300,c,300,e,300,d,200,a,100,f,0");
    // Keys persist too: a retry after a restart is still recognised and adds no row.
    EXPECT_EQ(again.Post("b", 300, "k-1"), 200);
    EXPECT_EQ(again.server().Store().Count(), 6);
}

TEST_P(BothEngines, TheRateLimitCountsPostsPerAddress) {
    Instance s(dir_, db_, 50, 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(s.Post("A", i), 200);
    // The fourth post is over the limit of three, and a refused post leaves no row.
    EXPECT_EQ(s.Post("A", 9), 429);
    EXPECT_EQ(s.server().Store().Count(), 3);
}

TEST_P(BothEngines, OneBatchIsDecidedAsItsPostsOneAfterAnother) {
    // Two posts a minute per address; a key repeated inside the batch; names that need quoting.
    const auto store = OpenScoreStore(db_, 2);
    // Quotes, backslash, braces, comma and NULL all have a meaning in a PostgreSQL array literal.
    // The table at the end must show the name unaltered.
    const std::string odd = "Ed \"q\" \\ {x},y NULL";
    std::vector<PendingPost> batch = {
        {"Ann", 5, "k1", "10.0.0.1"}, {"Ann", 5, "k1", "10.0.0.1"}, {"Bo", 7, "", "10.0.0.1"},
        {"Cy", 9, "", "10.0.0.1"},    {"Di", 1, "", "10.0.0.2"},    {odd, 2, "k\"2\\", "10.0.0.2"},
    };
    ASSERT_EQ(store->AddBatch(batch), "");
    const PostOutcome expected[] = {PostOutcome::Stored,      PostOutcome::Duplicate, PostOutcome::Stored,
                                    PostOutcome::RateLimited, PostOutcome::Stored,    PostOutcome::Stored};
    std::int64_t last = 0;
    for (std::size_t i = 0; i < batch.size(); ++i) {
        EXPECT_EQ(batch[i].outcome, expected[i]) << "post " << i;
        if (batch[i].outcome != PostOutcome::Stored) continue;
        EXPECT_GT(batch[i].id, last) << "post " << i << " is out of arrival order";
        last = batch[i].id;
    }
    std::vector<PendingPost> again = {
        {"Ann", 5, "k1", "10.0.0.3"}, {"Fy", 3, "", "10.0.0.2"}, {"Gu", 3, "k\"2\\", "10.0.0.3"}};
    ASSERT_EQ(store->AddBatch(again), "");
    EXPECT_EQ(again[0].outcome, PostOutcome::Duplicate);
    EXPECT_EQ(again[1].outcome, PostOutcome::RateLimited);
    EXPECT_EQ(again[2].outcome, PostOutcome::Duplicate);
    EXPECT_EQ(store->Count(), 4);
    EXPECT_EQ(FormatTable(store->Top(10)), "Bo,7,Ann,5," + odd + ",2,Di,1");
}

INSTANTIATE_TEST_SUITE_P(Engines, BothEngines, ::testing::Values(Engine::Sqlite, Engine::Postgres),
                         [](const auto& info) {
                             return info.param == Engine::Sqlite ? "Sqlite" : "Postgres";
                         });

// Rows committed by one instance reach the other through a notification, not at once.
bool Eventually(const std::function<bool()>& done) {
    // Up to 1000 waits of 10 ms, so about ten seconds before the caller's check fails.
    for (int i = 0; i < 1000 && !done(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return done();
}

TEST(PostgresInstances, TwoInstancesShareOneTableOneKeySpaceAndOneRateLimit) {
    if (!LocalPostgres::Available()) GTEST_SKIP() << kNoPostgres;
    LocalPostgres pg;
    TempFolder dirA, dirB;
    Instance a(dirA, pg.Uri(), 50, 4);
    Instance b(dirB, pg.Uri(), 50, 4);
    EXPECT_EQ(a.Post("Ann", 300, "key-1"), 200);
    EXPECT_EQ(b.Post("Ann", 300, "key-1"), 200);  // a retry that reached the other instance
    EXPECT_EQ(b.Post("Bo", 500), 200);
    EXPECT_EQ(a.Post("Cy", 300), 200);
    EXPECT_TRUE(Eventually([&] { return a.Table() == "Bo,500,Ann,300,Cy,300"; })) << a.Table();
    EXPECT_TRUE(Eventually([&] { return b.Table() == "Bo,500,Ann,300,Cy,300"; })) << b.Table();
    // Four posts a minute from 127.0.0.1, counted across both instances.
    EXPECT_EQ(b.Post("Di", 1), 200);
    // Ann, Bo, Cy and Di make four; the retried key was not counted, or Di would have been
    // refused.
    EXPECT_EQ(a.Post("Ed", 2), 429);
    EXPECT_EQ(b.Post("Ed", 2), 429);
    EXPECT_EQ(a.server().Store().Count(), 4);
}

TEST(PostgresInstances, RowsTravelInNotificationsUnchanged) {
    // Covers multi-byte text, a negative score, an id beyond 32 bits and an empty name.
    const std::vector<ScoreRow> rows = {{"Ann", 300, 7}, {"名字，逗號 x", -5, 123456789012}, {"", 0, 1}};
    const auto back = DecodeRows(EncodeRows(rows));
    ASSERT_EQ(back.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(back[i].name, rows[i].name);
        EXPECT_EQ(back[i].score, rows[i].score);
        EXPECT_EQ(back[i].id, rows[i].id);
    }
}

}  // namespace
