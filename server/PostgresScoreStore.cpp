/*
 * Keeps the scores in PostgreSQL and tells other instances about each committed batch. One
 * connection, guarded by mutex_, serves AddBatch, Top and Count, and it alone holds the prepared
 * statements. A second connection belongs to the thread that Watch starts, which decodes
 * notifications and passes the rows to the caller's listener. AddBatch locks, counts, checks keys,
 * inserts and announces in one transaction, so a rollback undoes the rows, the rate log and the
 * notifications together.
 */
#include "PostgresScoreStore.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <pqxx/pqxx>
#include <set>
#include <stdexcept>

namespace LeaderboardService {

namespace {

constexpr const char* kChannel = "arrow_scores";
// NOTIFY payloads are limited to 8000 bytes.
constexpr std::size_t kMaxPayload = 7000;

std::string WithoutCredentials(const std::string& uri) {
    const std::size_t scheme = uri.find("://");
    const std::size_t at = uri.find('@');
    if (scheme == std::string::npos || at == std::string::npos || at < scheme) return uri;
    return uri.substr(0, scheme + 3) + uri.substr(at + 1);
}

// Registers on the connection for kChannel when constructed and unregisters when destroyed, so it
// has to be destroyed before its connection.
class Receiver : public pqxx::notification_receiver {
  public:
    Receiver(pqxx::connection_base& c, std::function<void(const std::string&)> on)
        : pqxx::notification_receiver(c, kChannel), on_(std::move(on)) {}
    // The ignored argument is the sender's process id, so rows that this same instance announced
    // reach the callback too.
    void operator()(const std::string& payload, int) override { on_(payload); }

  private:
    std::function<void(const std::string&)> on_;
};

}  // namespace

// Each element is quoted, so a comma, a brace or the word NULL inside a name stays plain text. A
// length above 1 means that something follows the opening brace and a comma is due; no items give
// "{}".
std::string TextArray(const std::vector<const std::string*>& items) {
    std::string out = "{";
    for (const std::string* item : items) {
        if (out.size() > 1) out += ',';
        if (!item) {
            out += "NULL";
            continue;
        }
        out += '"';
        for (const char c : *item) {
            if (c == '"' || c == '\\') out += '\\';
            out += c;
        }
        out += '"';
    }
    return out + "}";
}

// The pointers borrow from `items` and are used only during this call.
std::string TextArray(const std::vector<std::string>& items) {
    std::vector<const std::string*> pointers;
    for (const std::string& item : items)
        pointers.push_back(&item);
    return TextArray(pointers);
}

struct PostgresScoreStore::Links {
    std::unique_ptr<pqxx::connection> db;
    std::unique_ptr<pqxx::connection> listen;
};

std::string EncodeRows(const std::vector<ScoreRow>& rows) {
    std::string out;
    for (const ScoreRow& r : rows) {
        if (!out.empty()) out += '\n';
        out += std::to_string(r.id) + "," + std::to_string(r.score) + "," + r.name;
    }
    return out;
}

std::vector<ScoreRow> DecodeRows(const std::string& payload) {
    std::vector<ScoreRow> rows;
    std::size_t start = 0;
    while (start < payload.size()) {
        std::size_t end = payload.find('\n', start);
        if (end == std::string::npos) end = payload.size();
        const std::string line = payload.substr(start, end - start);
        // In "7,300,Ann" a is 1 and b is 5, which gives id 7, score 300 and name "Ann". The name
        // comes last, so further commas would stay part of it. A line with fewer than two commas
        // is skipped.
        const std::size_t a = line.find(','), b = a == std::string::npos ? a : line.find(',', a + 1);
        if (b != std::string::npos) {
            try {
                // stol and stoll throw on text that is not a number or is out of range; that line
                // is dropped and the remaining ones are still decoded.
                rows.push_back({line.substr(b + 1),
                                static_cast<std::int32_t>(std::stol(line.substr(a + 1, b - a - 1))),
                                std::stoll(line.substr(0, a))});
            } catch (const std::exception&) {
                // Not ours: the channel is ours by name only.
            }
        }
        start = end + 1;
    }
    return rows;
}

PostgresScoreStore::PostgresScoreStore(const std::string& uri, int postsPerMinute)
    : uri_(uri),
      shown_(WithoutCredentials(uri)),
      postsPerMinute_(postsPerMinute),
      links_(std::make_unique<Links>()) {
    try {
        links_->db = std::make_unique<pqxx::connection>(uri_);
        pqxx::work w(*links_->db);
        // A standby server accepts connections but refuses writes, so this is asked at startup.
        // The exception is caught below, where the address is put in front of it.
        if (w.exec1("SHOW transaction_read_only")[0].as<std::string>() == "on")
            throw std::runtime_error("the database is read-only");
        // Instances starting together must not race each other creating the schema.
        w.exec("SELECT pg_advisory_xact_lock(7313001)");
        // UNIQUE on post_key is what finally stops a repeated key across instances. NULLs do not
        // conflict with each other, so any number of posts without a key can be stored.
        w.exec(
            "CREATE TABLE IF NOT EXISTS scores ("
            " id BIGSERIAL PRIMARY KEY,"
            " name TEXT NOT NULL,"
            " score INTEGER NOT NULL,"
            " created_at TIMESTAMPTZ NOT NULL DEFAULT now(),"
            " post_key TEXT UNIQUE)");
        // Has the same order as the "top" statement, so the best rows can be read from the index
        // without sorting the table.
        w.exec("CREATE INDEX IF NOT EXISTS scores_rank ON scores (score DESC, id ASC)");
        w.exec("CREATE TABLE IF NOT EXISTS post_log (address TEXT NOT NULL, at TIMESTAMPTZ NOT NULL)");
        w.exec("CREATE INDEX IF NOT EXISTS post_log_address ON post_log (address, at)");
        w.exec("CREATE INDEX IF NOT EXISTS post_log_at ON post_log (at)");
        // Also releases the advisory lock, which lasts as long as the transaction.
        w.commit();
        // Whole batches travel as arrays.
        links_->db->prepare("find_keys", "SELECT post_key FROM scores WHERE post_key = ANY($1::text[])");
        links_->db->prepare("lock_address", "SELECT pg_advisory_xact_lock(hashtext($1))");
        // clock_timestamp() is the actual time, while now() stays at the start of the transaction
        // and would be out of date after a wait for an address lock.
        links_->db->prepare("recent_posts",
                            "SELECT address, count(*) FROM post_log WHERE address = ANY($1::text[]) AND at > "
                            "clock_timestamp() - interval '1 minute' GROUP BY address");
        links_->db->prepare("log_posts",
                            "INSERT INTO post_log (address, at) SELECT a, clock_timestamp() FROM "
                            "unnest($1::text[]) AS a");
        links_->db->prepare(
            "new_ids", "SELECT nextval(pg_get_serial_sequence('scores', 'id')) FROM generate_series(1, $1)");
        // unnest pairs the four arrays by position, so they must have equal length and order.
        // RETURNING yields only the rows really inserted, which is how AddBatch notices a
        // conflict.
        links_->db->prepare(
            "insert_rows",
            "INSERT INTO scores (id, name, score, post_key) SELECT * FROM "
            "unnest($1::bigint[], $2::text[], $3::integer[], $4::text[]) ON CONFLICT (post_key) "
            "DO NOTHING RETURNING id");
        links_->db->prepare("notify", "SELECT pg_notify($1, $2)");
        links_->db->prepare("top", "SELECT name, score, id FROM scores ORDER BY score DESC, id ASC LIMIT $1");
    } catch (const std::exception& e) {
        throw std::runtime_error(shown_ + ": cannot use the database: " + e.what());
    }
}

// The thread uses this object's members, so it must end before they are destroyed. It looks at
// stop_ after each wait of at most 0.2 s for a notification and between the 50 ms steps of its
// backoff.
PostgresScoreStore::~PostgresScoreStore() {
    stop_ = true;
    if (listenThread_.joinable()) listenThread_.join();
}

// Returns an empty string once the batch is committed, otherwise the reason. The mutex is held
// throughout because a connection carries one transaction at a time; Top and Count wait meanwhile.
std::string PostgresScoreStore::AddBatch(std::vector<PendingPost>& batch) {
    std::lock_guard lock(mutex_);
    try {
        // A handful of statements per batch whatever its size: on loopback a round trip costs more
        // than the row it carries.
        pqxx::work w(*links_->db);
        // Starts with the database's count for the last minute and grows with each post accepted
        // below, so the limit also holds within one batch.
        std::map<std::string, long> recent;
        if (postsPerMinute_ > 0) {
            // A set names each address once and in sorted order, which gives the order of the
            // locks.
            std::set<std::string> addresses;
            for (const PendingPost& p : batch)
                addresses.insert(p.address);
            // Locks in one order everywhere, so two instances never wait on each other in a circle.
            for (const std::string& a : addresses)
                w.exec_prepared("lock_address", a);
            const auto now = std::chrono::steady_clock::now();
            // Rows older than two minutes lie outside the one-minute window, so deleting them
            // changes no count.
            if (now - lastSweep_ >= std::chrono::minutes(1)) {
                w.exec("DELETE FROM post_log WHERE at < clock_timestamp() - interval '2 minutes'");
                lastSweep_ = now;
            }
            const std::vector<std::string> list(addresses.begin(), addresses.end());
            // Must run after the locks: an instance that held one of them has committed by then,
            // and under the default isolation level this statement sees its posts.
            for (const auto& row : w.exec_prepared("recent_posts", TextArray(list)))
                recent[row[0].as<std::string>()] = row[1].as<long>();
        }
        // Holds the given keys that are already in the table, and then also the keys met while
        // walking the batch.
        std::set<std::string> keys;
        std::vector<const std::string*> given;
        for (const PendingPost& p : batch)
            if (!p.key.empty()) given.push_back(&p.key);
        if (!given.empty())
            for (const auto& row : w.exec_prepared("find_keys", TextArray(given)))
                keys.insert(row[0].as<std::string>());
        // Decided in batch order, as one post after another would be.
        std::vector<PendingPost*> storing;
        for (PendingPost& p : batch) {
            // insert() reports false for a key already in the set. This comes before the rate
            // check, so a client repeating a stored post gets Duplicate even at its limit, and the
            // repeat uses up none of it.
            if (!p.key.empty() && !keys.insert(p.key).second) {
                p.outcome = PostOutcome::Duplicate;
                continue;
            }
            // With a limit of 30 and 29 posts in the log, the next post passes and raises the
            // count to 30; the one after it is RateLimited. An address without log rows starts at
            // 0.
            if (postsPerMinute_ > 0 && recent[p.address] >= postsPerMinute_) {
                p.outcome = PostOutcome::RateLimited;
                continue;
            }
            ++recent[p.address];
            storing.push_back(&p);
        }
        std::vector<ScoreRow> stored;
        if (!storing.empty()) {
            // Ids taken first and in batch order keep the order of arrival; a row whose key another
            // instance committed meanwhile is not inserted and leaves a gap.
            std::vector<std::int64_t> ids;
            for (const auto& row : w.exec_prepared("new_ids", static_cast<long>(storing.size())))
                ids.push_back(row[0].as<std::int64_t>());
            // SQL promises no row order here. Sorting gives the smallest id to the earliest post,
            // and ids break ties between equal scores.
            std::sort(ids.begin(), ids.end());
            std::vector<const std::string*> names, postKeys;
            std::string idList = "{", scoreList = "{";
            for (std::size_t i = 0; i < storing.size(); ++i) {
                storing[i]->id = ids[i];
                names.push_back(&storing[i]->name);
                // An empty key must become NULL; stored as empty text, the second such post would
                // violate the unique column.
                postKeys.push_back(storing[i]->key.empty() ? nullptr : &storing[i]->key);
                idList += (i ? "," : "") + std::to_string(ids[i]);
                scoreList += (i ? "," : "") + std::to_string(storing[i]->score);
            }
            std::set<std::int64_t> inserted;
            for (const auto& row : w.exec_prepared("insert_rows", idList + "}", TextArray(names),
                                                   scoreList + "}", TextArray(postKeys)))
                inserted.insert(row[0].as<std::int64_t>());
            std::vector<const std::string*> logged;
            for (PendingPost* p : storing) {
                // No returned id means the key was committed elsewhere after find_keys ran. The
                // post counts as Duplicate, gives up its id and is not logged against the rate.
                if (!inserted.count(p->id)) {
                    p->outcome = PostOutcome::Duplicate;
                    p->id = 0;
                    continue;
                }
                p->outcome = PostOutcome::Stored;
                stored.push_back({p->name, p->score, p->id});
                logged.push_back(&p->address);
            }
            if (postsPerMinute_ > 0 && !logged.empty()) w.exec_prepared("log_posts", TextArray(logged));
        }
        // Sent on commit only, so other instances never see a row that was rolled back.
        std::vector<ScoreRow> chunk;
        std::size_t bytes = 0;
        // Runs one step past the last row so that the final chunk is sent too. Names of 36 bytes
        // count as 60 each: 116 rows make 6960, and the next would reach 7020, so it starts a new
        // chunk.
        for (std::size_t i = 0; i <= stored.size(); ++i) {
            if (i == stored.size() || bytes + stored[i].name.size() + 24 > kMaxPayload) {
                if (!chunk.empty()) w.exec_prepared("notify", kChannel, EncodeRows(chunk));
                chunk.clear();
                bytes = 0;
            }
            if (i < stored.size()) {
                chunk.push_back(stored[i]);
                bytes += stored[i].name.size() + 24;
            }
        }
        // Only the commit is timed, without lock waits and inserts. A failed batch leaves the
        // previous figure in place.
        const auto start = std::chrono::steady_clock::now();
        w.commit();
        lastCommit_ = std::chrono::steady_clock::now() - start;
        return {};
    } catch (const std::exception& e) {
        // Some posts may already be marked Stored or Duplicate at this point, so every outcome is
        // overwritten.
        for (PendingPost& p : batch)
            p.outcome = PostOutcome::Failed;
        return shown_ + ": " + e.what();
    }
}

// Errors are not caught here, unlike in AddBatch; they reach the caller.
std::vector<ScoreRow> PostgresScoreStore::Top(int limit) {
    std::lock_guard lock(mutex_);
    pqxx::read_transaction r(*links_->db);
    std::vector<ScoreRow> rows;
    for (const auto& row : r.exec_prepared("top", limit))
        rows.push_back({row[0].as<std::string>(), row[1].as<std::int32_t>(), row[2].as<std::int64_t>()});
    return rows;
}

std::int64_t PostgresScoreStore::Count() {
    std::lock_guard lock(mutex_);
    pqxx::read_transaction r(*links_->db);
    return r.exec1("SELECT count(*) FROM scores")[0].as<std::int64_t>();
}

// Call this at most once per store, since assigning to a running std::thread ends the process. A
// failure of the first connection is thrown to the caller; later ones are retried by the thread.
// Both callbacks run on that thread, so they must cope with other threads using the same data.
void PostgresScoreStore::Watch(std::function<void(const std::vector<ScoreRow>&)> listener,
                               std::function<void()> resync) {
    listener_ = std::move(listener);
    resync_ = std::move(resync);
    // Listening before the caller reads the table, so no commit falls between the two.
    links_->listen = std::make_unique<pqxx::connection>(uri_);
    auto receiver = std::make_shared<Receiver>(*links_->listen,
                                               [this](const std::string& p) { listener_(DecodeRows(p)); });
    links_->listen->get_notifs();
    listenThread_ = std::thread([this, receiver]() mutable {
        auto backoff = std::chrono::milliseconds(100);
        while (!stop_) {
            try {
                // An empty receiver marks a lost connection. Listening resumes before resync_
                // runs, so a row committed in between is not missed, though it may arrive by both
                // ways. If resync_ throws, the connection is dropped and the whole step is tried
                // again.
                if (!receiver) {
                    links_->listen = std::make_unique<pqxx::connection>(uri_);
                    receiver = std::make_shared<Receiver>(
                        *links_->listen, [this](const std::string& p) { listener_(DecodeRows(p)); });
                    links_->listen->get_notifs();
                    resync_();  // notifications sent while it was down are lost
                    backoff = std::chrono::milliseconds(100);
                }
                // Waits 0 s plus 200000 microseconds, then returns even without a notification so
                // that stop_ is checked.
                links_->listen->await_notification(0, 200000);
            } catch (const std::exception&) {
                // The receiver goes first because its destructor still uses the connection.
                receiver.reset();
                links_->listen.reset();
                for (auto waited = std::chrono::milliseconds(0); waited < backoff && !stop_;
                     waited += std::chrono::milliseconds(50))
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                // The pauses run 100, 200, 400 ms and so on up to 3200, then stay at 5000.
                backoff = std::min(backoff * 2, std::chrono::milliseconds(5000));
            }
        }
        receiver.reset();
        links_->listen.reset();
    });
}

}  // namespace LeaderboardService
