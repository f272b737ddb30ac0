/*
 * Queues scores and sends them over HTTP, mirroring the queue in a JSON file. Post saves an entry
 * before sending it, and Pump later collects the answer, then erases the entry or schedules a
 * retry. Load runs once in the constructor and refills the queue from the file. An entry with a
 * `sending` operation is in flight; one without waits for its `due` time.
 */
#include "results/ScoreOutbox.h"

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <stdexcept>

#include "platform/core/Log.h"
#include "platform/core/Utf8.h"
#include "platform/storage/AtomicFile.h"

namespace Game {

namespace fs = std::filesystem;

namespace {
ScoreOutbox* g_current = nullptr;

std::string LocalNow() {
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

// The only statuses that drop an entry; a 404 or a 500, for example, leaves it queued for another
// try.
bool Refused(long status) {
    return status == 400 || status == 413;
}
}  // namespace

ScoreOutbox::ScoreOutbox(std::string folder, std::string defaultUri)
    : folder_(std::move(folder)), defaultUri_(std::move(defaultUri)) {
    Load();
    // Remembers the outbox that was current, so that the destructor can hand the role back when
    // outboxes are nested.
    previous_ = g_current;
    g_current = this;
}

ScoreOutbox::~ScoreOutbox() {
    if (g_current == this) g_current = previous_;
}

ScoreOutbox& ScoreOutbox::Current() {
    if (!g_current) throw std::logic_error("no score outbox is running");
    return *g_current;
}

std::string ScoreOutbox::FilePath() const {
    return (fs::path(folder_) / kFileName).string();
}

std::string ScoreOutbox::NewKey() {
    std::random_device device;
    // Each draw supplies 32 bits, so two are joined for each 64-bit half.
    std::uint64_t hi = (std::uint64_t{device()} << 32) | device();
    std::uint64_t lo = (std::uint64_t{device()} << 32) | device();
    // Version 4, variant 1: a random UUID.
    hi = (hi & ~0xF000ull) | 0x4000ull;
    // Only the top two bits of `lo` are replaced: a fourth group of f123 becomes b123, so that
    // group starts with 8, 9, a or b.
    lo = (lo & ~(0xC000ull << 48)) | (0x8000ull << 48);
    // A UUID takes 36 characters and a terminator.
    char text[40];
    std::snprintf(
        text, sizeof text, "%08llx-%04llx-%04llx-%04llx-%012llx", static_cast<unsigned long long>(hi >> 32),
        static_cast<unsigned long long>((hi >> 16) & 0xFFFF), static_cast<unsigned long long>(hi & 0xFFFF),
        static_cast<unsigned long long>(lo >> 48), static_cast<unsigned long long>(lo & 0xFFFFFFFFFFFFull));
    return text;
}

void ScoreOutbox::Load() {
    const std::string path = FilePath();
    std::error_code ec;
    if (!fs::exists(path, ec)) return;
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    // With exceptions turned off, malformed text gives a discarded value, which the check below
    // turns into a broken file.
    const auto doc = nlohmann::json::parse(ss.str(), nullptr, false);
    std::vector<Entry> loaded;
    bool ok = in.good() || in.eof();
    ok = ok && !doc.is_discarded() && doc.is_array();
    if (ok)
        for (const auto& item : doc) {
            // One malformed entry rejects the whole file, so that no part of it is loaded while
            // the rest is lost at the next Save.
            if (!item.is_object() || !item.contains("Id") || !item["Id"].is_string() ||
                !item.contains("Score") || !item["Score"].is_number_integer() || !item.contains("Key") ||
                !item["Key"].is_string()) {
                ok = false;
                break;
            }
            Entry e;
            e.Id = item["Id"].get<std::string>();
            e.Score = item["Score"].get<std::int32_t>();
            e.Key = item["Key"].get<std::string>();
            e.Time = item.value("Time", std::string());
            // The file holds no address, so restored entries go to the default one. Their `due`
            // stays 0, which makes the first Pump send them.
            e.uri = defaultUri_;
            loaded.push_back(std::move(e));
        }
    if (!ok) {
        // Set aside, never deleted: the scores in it may still be read by hand.
        const std::string aside = path + ".broken-" + std::to_string(std::time(nullptr));
        fs::rename(path, aside, ec);
        Engine::Log::Error("leaderboard: the score outbox " + path +
                           " is not a list of scores; set aside as " + fs::path(aside).filename().string());
        return;
    }
    entries_ = std::move(loaded);
    if (!entries_.empty())
        Engine::Log::Info("leaderboard: " + std::to_string(entries_.size()) +
                          " score(s) from an earlier run wait to be sent");
}

void ScoreOutbox::Save() const {
    auto doc = nlohmann::ordered_json::array();
    for (const Entry& e : entries_)
        doc.push_back({{"Id", e.Id}, {"Score", e.Score}, {"Key", e.Key}, {"Time", e.Time}});
    std::error_code ec;
    fs::create_directories(folder_, ec);
    // The whole list is rewritten each time. The `replace` handler substitutes invalid UTF-8
    // instead of letting dump throw.
    Engine::WriteFileAtomically(FilePath(),
                                doc.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}

double ScoreOutbox::Now() const {
    // Without a World the clock reads 0: new entries, due at 0, can still go, while a failed one
    // waits.
    return Engine::World::HasCurrent() ? Engine::World::Current().time().unscaledTime : 0;
}

void ScoreOutbox::Post(const std::string& uri, const std::string& name, std::int32_t score) {
    Entry e;
    // Made valid before it is stored, so the file and the form carry the same nickname.
    e.Id = Engine::Utf8::ToValid(name);
    e.Score = score;
    e.Key = NewKey();
    e.Time = LocalNow();
    e.uri = uri;
    entries_.push_back(e);
    try {
        Save();
    } catch (...) {
        // Takes the entry back out, so a score reported to the caller as failed isn't sent later
        // by Pump.
        entries_.pop_back();
        throw;
    }
    Send(entries_.back());
}

void ScoreOutbox::Send(Entry& e) {
    e.sending = std::make_shared<Engine::HttpOperation>(Engine::HttpClient::Current().PostForm(
        e.uri, {{"Id", e.Id}, {"Score", std::to_string(e.Score)}, {"Key", e.Key}}));
}

void ScoreOutbox::Pump() {
    bool changed = false;
    const double now = Now();
    // The loop header has no increment because erase already returns the next entry.
    for (auto it = entries_.begin(); it != entries_.end();) {
        Entry& e = *it;
        if (!e.sending || !e.sending->IsDone()) {
            ++it;
            continue;
        }
        const Engine::HttpResponse response = e.sending->Response();
        // Clearing the operation marks the entry as idle; otherwise the same answer would be
        // handled again at the next Pump.
        e.sending.reset();
        if (response.ok) {
            Engine::Log::Info("Success");
            Engine::Log::Info(response.Text());
            it = entries_.erase(it);
            changed = true;
            continue;
        }
        if (Refused(response.status)) {
            Engine::Log::Error(
                "leaderboard: the post failed: " + response.error +
                "; the service will never take this score, so it is dropped: " + response.Text());
            it = entries_.erase(it);
            changed = true;
            continue;
        }
        Engine::Log::Error("leaderboard: the post failed: " + response.error + "; trying again in " +
                           std::to_string(static_cast<int>(e.backoff)) + " s");
        // The pause is applied before it doubles: a first failure at 10 s is due at 12 s, and the
        // next pause is 4 s. After 256 s the doubled 512 is capped at 300.
        e.due = now + e.backoff;
        e.backoff = std::min(e.backoff * 2, kLongestRetrySeconds);
        ++it;
    }
    // Only removals need a save, since `due` and `backoff` aren't stored.
    if (changed) {
        try {
            Save();
        } catch (const std::exception& ex) {
            // The entries stay in memory; a sent score left in the file is only sent again (same key).
            Engine::Log::Error(std::string("leaderboard: ") + ex.what());
        }
    }
    // Runs after the answers are handled; an entry that has just failed is due at least 2 s from
    // now, so it isn't resent in this pass.
    for (Entry& e : entries_)
        if (!e.sending && now >= e.due) Send(e);
}

}  // namespace Game
