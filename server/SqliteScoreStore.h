#pragma once
// SqliteScoreStore: the embedded store (WAL, synchronous=FULL: a commit is on disk when it returns).
// One writer at a time; the rate limit is kept in memory, since one process owns the file.
#include <mutex>
#include <string>

#include "RateLimiter.h"
#include "ScoreStore.h"

struct sqlite3;
struct sqlite3_stmt;

namespace LeaderboardService {

class SqliteScoreStore : public ScoreStore {
  public:
    // Opens or creates the file; refuses one that is read-only, corrupt or not a database.
    SqliteScoreStore(const std::string& path, int postsPerMinute);
    ~SqliteScoreStore() override;
    SqliteScoreStore(const SqliteScoreStore&) = delete;
    SqliteScoreStore& operator=(const SqliteScoreStore&) = delete;

    std::string AddBatch(std::vector<PendingPost>& batch) override;
    std::chrono::steady_clock::duration LastCommit() const override { return lastCommit_; }
    std::vector<ScoreRow> Top(int limit) override;
    std::int64_t Count() override;
    std::string Describe() const override { return path_; }

  private:
    void Exec(const char* sql);
    sqlite3_stmt* Prepare(const char* sql);
    [[noreturn]] void Fail(const std::string& what);
    void Close();

    std::mutex mutex_;
    std::string path_;
    RateLimiter limiter_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* insert_ = nullptr;
    sqlite3_stmt* findKey_ = nullptr;
    sqlite3_stmt* top_ = nullptr;
    sqlite3_stmt* count_ = nullptr;
    std::chrono::steady_clock::duration lastCommit_{};
};

}  // namespace LeaderboardService
