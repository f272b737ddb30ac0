#pragma once
// ScoreStore: the accepted scores in SQLite. Every Add is committed durably (WAL, synchronous=FULL)
// before it returns, so a 200 is only sent for a row that survives a crash or a power loss.
// Thread-safe: one connection behind a mutex.
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace LeaderboardService {

struct ScoreRow {
    std::string name;
    std::int32_t score;
};

class ScoreStore {
  public:
    // Opens or creates the database; throws std::runtime_error naming the file on failure.
    explicit ScoreStore(const std::string& path);
    ~ScoreStore();
    ScoreStore(const ScoreStore&) = delete;
    ScoreStore& operator=(const ScoreStore&) = delete;

    // Stores one row; throws on failure (nothing is stored then). A row with a key that is already
    // stored is the same score sent again: nothing is added and the result is false.
    bool Add(const std::string& name, std::int32_t score, const std::optional<std::string>& key = {});
    // The best `limit` rows, highest score first, equal scores in order of arrival.
    std::vector<ScoreRow> Top(int limit);
    std::int64_t Count();

  private:
    void Exec(const char* sql);
    bool HasColumn(const char* column);
    [[noreturn]] void Fail(const std::string& what);

    std::mutex mutex_;
    std::string path_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* insert_ = nullptr;
    sqlite3_stmt* top_ = nullptr;
    sqlite3_stmt* count_ = nullptr;
};

}  // namespace LeaderboardService
