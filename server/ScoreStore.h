#pragma once
// ScoreStore: where accepted scores live. Posts reach it in batches (group commit): one transaction
// and one durable sync for the whole batch, so every post in it is answered only after that commit.
// Two engines: SQLite (embedded, the default) and PostgreSQL (several service instances sharing one
// table). Both order the table the same way (score desc, then arrival), treat a repeated idempotency
// key as already stored, and apply the per-address post rate (through the database on PostgreSQL, so
// that every instance counts the same posts).
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace LeaderboardService {

struct ScoreRow {
    std::string name;
    std::int32_t score;
    std::int64_t id = 0;  // order of arrival
};

enum class PostOutcome { Stored, Duplicate, RateLimited, Failed };

struct PendingPost {
    std::string name;
    std::int32_t score = 0;
    std::string key;      // empty: none given
    std::string address;  // for the rate limit
    PostOutcome outcome = PostOutcome::Failed;
    std::int64_t id = 0;  // set when stored
};

class ScoreStore {
  public:
    virtual ~ScoreStore() = default;

    // Commits the batch in one transaction. Sets each post's outcome; a failed commit marks all of
    // them Failed (nothing of the batch is stored then) and returns the reason.
    virtual std::string AddBatch(std::vector<PendingPost>& batch) = 0;
    // How long the last batch's commit took, its durable sync included (for the commit figures).
    virtual std::chrono::steady_clock::duration LastCommit() const = 0;
    // The best `limit` rows, highest score first, equal scores in order of arrival.
    virtual std::vector<ScoreRow> Top(int limit) = 0;
    virtual std::int64_t Count() = 0;
    // Rows that other service instances committed reach `listener` as they come (PostgreSQL only);
    // `resync` is called when some may have been missed, so the caller reloads the table.
    virtual void Watch(std::function<void(const std::vector<ScoreRow>&)> listener,
                       std::function<void()> resync) {
        (void)listener;
        (void)resync;
    }
    virtual std::string Describe() const = 0;
};

// "postgresql://..." or "postgres://..." opens PostgreSQL, anything else is a SQLite file. Checks
// that the database is usable for writing and sound; throws std::runtime_error naming it otherwise.
std::unique_ptr<ScoreStore> OpenScoreStore(const std::string& db, int postsPerMinute);
bool IsPostgresUri(const std::string& db);

}  // namespace LeaderboardService
