/*
 * Picks the storage engine from the form of the database string.
 */
#include "ScoreStore.h"

#include "PostgresScoreStore.h"
#include "SqliteScoreStore.h"

namespace LeaderboardService {

// rfind with position 0 matches only at the very start, so a file path containing the scheme
// further on stays SQLite.
bool IsPostgresUri(const std::string& db) {
    return db.rfind("postgresql://", 0) == 0 || db.rfind("postgres://", 0) == 0;
}

std::unique_ptr<ScoreStore> OpenScoreStore(const std::string& db, int postsPerMinute) {
    if (IsPostgresUri(db)) return std::make_unique<PostgresScoreStore>(db, postsPerMinute);
    return std::make_unique<SqliteScoreStore>(db, postsPerMinute);
}

}  // namespace LeaderboardService
