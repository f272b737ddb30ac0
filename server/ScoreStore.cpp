#include "ScoreStore.h"

#include <sqlite3.h>

#include <stdexcept>

namespace LeaderboardService {

namespace {
// Resets a statement whatever way the step ends, so that it never holds a read lock.
struct Reset {
    sqlite3_stmt* s;
    ~Reset() {
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
    }
};
}  // namespace

ScoreStore::ScoreStore(const std::string& path) : path_(path) {
    if (sqlite3_open_v2(path.c_str(), &db_,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK) {
        const std::string why = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        db_ = nullptr;
        throw std::runtime_error(path + ": cannot open the database: " + why);
    }
    try {
        sqlite3_busy_timeout(db_, 5000);
        // WAL: readers never wait for the writer; FULL: the commit is on disk when it returns.
        {
            sqlite3_stmt* mode = nullptr;
            if (sqlite3_prepare_v2(db_, "PRAGMA journal_mode=WAL", -1, &mode, nullptr) != SQLITE_OK)
                Fail("set the journal mode");
            const bool wal =
                sqlite3_step(mode) == SQLITE_ROW &&
                std::string(reinterpret_cast<const char*>(sqlite3_column_text(mode, 0))) == "wal";
            sqlite3_finalize(mode);
            if (!wal) throw std::runtime_error(path + ": the database cannot use write-ahead logging");
        }
        Exec("PRAGMA synchronous=FULL");
        Exec(
            "CREATE TABLE IF NOT EXISTS scores ("
            " id INTEGER PRIMARY KEY AUTOINCREMENT,"
            " name TEXT NOT NULL,"
            " score INTEGER NOT NULL,"
            " created_at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now')))");
        // The client's key of each score (older databases gain the column); unique where given.
        if (!HasColumn("key")) Exec("ALTER TABLE scores ADD COLUMN key TEXT");
        Exec("CREATE UNIQUE INDEX IF NOT EXISTS scores_key ON scores (key) WHERE key IS NOT NULL");
        // Serves the table in its order without sorting; id is the order of arrival.
        Exec("CREATE INDEX IF NOT EXISTS scores_rank ON scores (score DESC, id ASC)");
        if (sqlite3_prepare_v2(db_,
                               "INSERT INTO scores (name, score, key) VALUES (?1, ?2, ?3) "
                               "ON CONFLICT (key) WHERE key IS NOT NULL DO NOTHING",
                               -1, &insert_, nullptr) != SQLITE_OK)
            Fail("prepare the insert");
        if (sqlite3_prepare_v2(db_, "SELECT name, score FROM scores ORDER BY score DESC, id ASC LIMIT ?1", -1,
                               &top_, nullptr) != SQLITE_OK)
            Fail("prepare the query");
        if (sqlite3_prepare_v2(db_, "SELECT count(*) FROM scores", -1, &count_, nullptr) != SQLITE_OK)
            Fail("prepare the count");
    } catch (...) {
        sqlite3_finalize(insert_);
        sqlite3_finalize(top_);
        sqlite3_finalize(count_);
        sqlite3_close(db_);
        throw;
    }
}

ScoreStore::~ScoreStore() {
    sqlite3_finalize(insert_);
    sqlite3_finalize(top_);
    sqlite3_finalize(count_);
    sqlite3_close(db_);
}

void ScoreStore::Fail(const std::string& what) {
    throw std::runtime_error(path_ + ": cannot " + what + ": " + sqlite3_errmsg(db_));
}

void ScoreStore::Exec(const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string why = error ? error : "unknown error";
        sqlite3_free(error);
        throw std::runtime_error(path_ + ": " + why);
    }
}

bool ScoreStore::HasColumn(const char* column) {
    sqlite3_stmt* info = nullptr;
    if (sqlite3_prepare_v2(db_, "PRAGMA table_info(scores)", -1, &info, nullptr) != SQLITE_OK)
        Fail("read the table's columns");
    bool found = false;
    while (sqlite3_step(info) == SQLITE_ROW)
        if (const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(info, 1));
            name && std::string(name) == column)
            found = true;
    sqlite3_finalize(info);
    return found;
}

bool ScoreStore::Add(const std::string& name, std::int32_t score, const std::optional<std::string>& key) {
    std::lock_guard lock(mutex_);
    Reset reset{insert_};
    const int keyBound =
        key ? sqlite3_bind_text(insert_, 3, key->data(), static_cast<int>(key->size()), SQLITE_TRANSIENT)
            : sqlite3_bind_null(insert_, 3);
    if (sqlite3_bind_text(insert_, 1, name.data(), static_cast<int>(name.size()), SQLITE_TRANSIENT) !=
            SQLITE_OK ||
        sqlite3_bind_int(insert_, 2, score) != SQLITE_OK || keyBound != SQLITE_OK)
        Fail("bind the row");
    if (sqlite3_step(insert_) != SQLITE_DONE) Fail("store the row");
    return sqlite3_changes(db_) > 0;
}

std::vector<ScoreRow> ScoreStore::Top(int limit) {
    std::lock_guard lock(mutex_);
    Reset reset{top_};
    std::vector<ScoreRow> rows;
    sqlite3_bind_int(top_, 1, limit);
    int rc;
    while ((rc = sqlite3_step(top_)) == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(top_, 0));
        const int bytes = sqlite3_column_bytes(top_, 0);
        rows.push_back(
            {std::string(text ? text : "", static_cast<std::size_t>(bytes)), sqlite3_column_int(top_, 1)});
    }
    if (rc != SQLITE_DONE) Fail("read the table");
    return rows;
}

std::int64_t ScoreStore::Count() {
    std::lock_guard lock(mutex_);
    Reset reset{count_};
    if (sqlite3_step(count_) != SQLITE_ROW) Fail("count the rows");
    return sqlite3_column_int64(count_, 0);
}

}  // namespace LeaderboardService
