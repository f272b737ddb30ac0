/*
 * Stores scores in one SQLite file through a single connection. The constructor checks the file,
 * sets up journaling and schema, then prepares the four statements that later calls reuse;
 * AddBatch writes a whole batch in one transaction, while Top and Count read. These three hold
 * mutex_, because they share the connection and its statements. Each use of a prepared member
 * statement is paired with a Reset guard, so the next call finds it rewound and unbound.
 */
#include "SqliteScoreStore.h"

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

// The text is fetched before its size, because sqlite3_column_bytes then reports the length of
// that text. A NULL column has length 0 and gives an empty string.
std::string Text(sqlite3_stmt* s, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, column));
    return std::string(text ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(s, column)));
}
}  // namespace

SqliteScoreStore::SqliteScoreStore(const std::string& path, int postsPerMinute)
    : path_(path), limiter_(postsPerMinute) {
    if (sqlite3_open_v2(path.c_str(), &db_,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK) {
        // A failed open usually still yields a handle: it carries the message and has to be
        // closed. It is null only when memory ran out.
        const std::string why = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        db_ = nullptr;
        throw std::runtime_error(path + ": cannot open the database: " + why);
    }
    try {
        // SQLite falls back to read-only silently when the file cannot be written: every post would
        // fail later, so refuse now.
        if (sqlite3_db_readonly(db_, "main") == 1)
            throw std::runtime_error(path + ": the database is read-only");
        sqlite3_busy_timeout(db_, 5000);
        {
            // A sound database answers with the single row "ok"; otherwise the rows describe
            // problems and the first is kept for the message. A file that is no database fails in
            // prepare or step, so both are checked.
            sqlite3_stmt* check = nullptr;
            if (sqlite3_prepare_v2(db_, "PRAGMA quick_check", -1, &check, nullptr) != SQLITE_OK) {
                const std::string why = sqlite3_errmsg(db_);
                sqlite3_finalize(check);
                throw std::runtime_error(path + ": the database is corrupt or not a database: " + why);
            }
            std::string verdict;
            int rc;
            while ((rc = sqlite3_step(check)) == SQLITE_ROW)
                if (verdict.empty()) verdict = Text(check, 0);
            const std::string why = rc == SQLITE_DONE ? verdict : sqlite3_errmsg(db_);
            sqlite3_finalize(check);
            if (rc != SQLITE_DONE || verdict != "ok")
                throw std::runtime_error(path + ": the database is corrupt or not a database: " + why);
        }
        // WAL: readers never wait for the writer; FULL: the commit is on disk when it returns.
        {
            sqlite3_stmt* mode = Prepare("PRAGMA journal_mode=WAL");
            const bool wal = sqlite3_step(mode) == SQLITE_ROW && Text(mode, 0) == "wal";
            sqlite3_finalize(mode);
            if (!wal) throw std::runtime_error(path + ": the database cannot use write-ahead logging");
        }
        // This setting is not stored in the file, so it is made at each open, and before BEGIN,
        // since SQLite does not allow the change inside a transaction.
        Exec("PRAGMA synchronous=FULL");
        // Taking the write lock and committing proves now that posts can be stored.
        Exec("BEGIN IMMEDIATE");
        Exec(
            "CREATE TABLE IF NOT EXISTS scores ("
            " id INTEGER PRIMARY KEY AUTOINCREMENT,"
            " name TEXT NOT NULL,"
            " score INTEGER NOT NULL,"
            " created_at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now')))");
        {
            // Databases from before the idempotency key get the column (NULL for their rows).
            sqlite3_stmt* info =
                Prepare("SELECT count(*) FROM pragma_table_info('scores') WHERE name = 'post_key'");
            const bool has = sqlite3_step(info) == SQLITE_ROW && sqlite3_column_int(info, 0) == 1;
            sqlite3_finalize(info);
            if (!has) Exec("ALTER TABLE scores ADD COLUMN post_key TEXT");
        }
        // Needs post_key, hence after the ALTER. NULLs count as distinct in a unique index, so
        // rows without a key never collide.
        Exec("CREATE UNIQUE INDEX IF NOT EXISTS scores_key ON scores (post_key)");
        // Serves the table in its order without sorting; id is the order of arrival.
        Exec("CREATE INDEX IF NOT EXISTS scores_rank ON scores (score DESC, id ASC)");
        Exec("COMMIT");
        insert_ = Prepare("INSERT INTO scores (name, score, post_key) VALUES (?1, ?2, ?3)");
        findKey_ = Prepare("SELECT 1 FROM scores WHERE post_key = ?1");
        top_ = Prepare("SELECT name, score, id FROM scores ORDER BY score DESC, id ASC LIMIT ?1");
        count_ = Prepare("SELECT count(*) FROM scores");
    } catch (...) {
        // The destructor does not run when a constructor throws, so the handle is released here;
        // closing also rolls back an open transaction.
        Close();
        throw;
    }
}

SqliteScoreStore::~SqliteScoreStore() {
    Close();
}

// Statements go first, since sqlite3_close refuses while one is open. Finalizing or closing null
// does nothing, so this also works after a partly finished constructor.
void SqliteScoreStore::Close() {
    for (sqlite3_stmt* s : {insert_, findKey_, top_, count_})
        sqlite3_finalize(s);
    insert_ = findKey_ = top_ = count_ = nullptr;
    sqlite3_close(db_);
    db_ = nullptr;
}

// Reads the connection's latest error, so call it before another SQLite call replaces the message.
void SqliteScoreStore::Fail(const std::string& what) {
    throw std::runtime_error(path_ + ": cannot " + what + ": " + sqlite3_errmsg(db_));
}

sqlite3_stmt* SqliteScoreStore::Prepare(const char* sql) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db_, sql, -1, &s, nullptr) != SQLITE_OK) {
        sqlite3_finalize(s);
        Fail(std::string("prepare ") + sql);
    }
    return s;
}

void SqliteScoreStore::Exec(const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string why = error ? error : "unknown error";
        sqlite3_free(error);
        throw std::runtime_error(path_ + ": " + why);
    }
}

// Returns an empty string on success, else the error, and puts each post's fate in its outcome.
// BEGIN IMMEDIATE takes the write lock at the start, so no other connection can add a key between
// lookup and insert.
std::string SqliteScoreStore::AddBatch(std::vector<PendingPost>& batch) {
    std::lock_guard lock(mutex_);
    try {
        Exec("BEGIN IMMEDIATE");
        for (PendingPost& p : batch) {
            // The key is looked up before the rate limit is asked, so a repeated post costs no
            // allowance. If a batch holds the same key twice, the second lookup finds the row the
            // first has just inserted.
            if (!p.key.empty()) {
                Reset reset{findKey_};
                sqlite3_bind_text(findKey_, 1, p.key.data(), static_cast<int>(p.key.size()),
                                  SQLITE_TRANSIENT);
                const int rc = sqlite3_step(findKey_);
                if (rc == SQLITE_ROW) {
                    p.outcome = PostOutcome::Duplicate;
                    continue;
                }
                if (rc != SQLITE_DONE) Fail("look up the key");
            }
            if (!limiter_.Allow(p.address)) {
                p.outcome = PostOutcome::RateLimited;
                continue;
            }
            Reset reset{insert_};
            if (sqlite3_bind_text(insert_, 1, p.name.data(), static_cast<int>(p.name.size()),
                                  SQLITE_TRANSIENT) != SQLITE_OK ||
                sqlite3_bind_int(insert_, 2, p.score) != SQLITE_OK ||
                (p.key.empty() ? sqlite3_bind_null(insert_, 3)
                               : sqlite3_bind_text(insert_, 3, p.key.data(), static_cast<int>(p.key.size()),
                                                   SQLITE_TRANSIENT)) != SQLITE_OK)
                Fail("bind the row");
            if (sqlite3_step(insert_) != SQLITE_DONE) Fail("store the row");
            p.outcome = PostOutcome::Stored;
            p.id = sqlite3_last_insert_rowid(db_);
        }
        const auto start = std::chrono::steady_clock::now();
        Exec("COMMIT");
        lastCommit_ = std::chrono::steady_clock::now() - start;
        return {};
    } catch (const std::exception& e) {
        // SQLite may have ended the transaction itself, or BEGIN may have failed; autocommit is
        // then on and there is nothing to roll back.
        if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        // The batch stands or falls as a whole, so posts already marked Stored are failed too.
        for (PendingPost& p : batch)
            p.outcome = PostOutcome::Failed;
        return e.what();
    }
}

std::vector<ScoreRow> SqliteScoreStore::Top(int limit) {
    std::lock_guard lock(mutex_);
    // Declared after the lock, so the statement is reset while mutex_ is still held.
    Reset reset{top_};
    std::vector<ScoreRow> rows;
    sqlite3_bind_int(top_, 1, limit);
    int rc;
    while ((rc = sqlite3_step(top_)) == SQLITE_ROW)
        rows.push_back({Text(top_, 0), sqlite3_column_int(top_, 1), sqlite3_column_int64(top_, 2)});
    // Anything but SQLITE_DONE means the read broke off, so no partial list is returned.
    if (rc != SQLITE_DONE) Fail("read the table");
    return rows;
}

std::int64_t SqliteScoreStore::Count() {
    std::lock_guard lock(mutex_);
    Reset reset{count_};
    if (sqlite3_step(count_) != SQLITE_ROW) Fail("count the rows");
    return sqlite3_column_int64(count_, 0);
}

}  // namespace LeaderboardService
