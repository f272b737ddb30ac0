/*
 * Keeps string preferences in memory and mirrors them to one JSON file. Each public read or write
 * first goes through EnsureLoaded, which resolves the folder, clears old temp files and parses the
 * file once. Changes go into values_ and then Save rewrites the whole file, so the map stays the
 * authority even when a write fails. Load problems end in a log line and an empty map, not in an
 * exception.
 */
#include "platform/storage/Preferences.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "platform/core/Log.h"
#include "platform/core/Utf8.h"
#include "platform/storage/AtomicFile.h"
#include "platform/storage/PrefsFolder.h"

namespace Engine {

namespace fs = std::filesystem;

namespace {

// The store opened last. Each store remembers the one before it in previous_, so nested stores
// must be destroyed in reverse order of opening.
Preferences* g_current = nullptr;

// Reads the whole file; false with `why` set when it cannot be read (a missing file is not an error).
bool ReadWhole(const std::string& path, std::string& out, std::string& why, bool& missing) {
    missing = false;
    std::error_code ec;
    const auto status = fs::status(path, ec);
    if (ec || !fs::exists(status)) {
        missing = true;
        return false;
    }
    if (!fs::is_regular_file(status)) {
        why = "is not a regular file";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        why = std::string("cannot be read (") + std::strerror(errno) + ")";
        return false;
    }
    std::ostringstream buffer;
    buffer << in.rdbuf();
    if (in.bad()) {
        why = "cannot be read";
        return false;
    }
    out = buffer.str();
    return true;
}

// Local time to the second. Two calls within one second give the same text, which is why SetAside
// also needs a counter.
std::string Stamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

// A write killed between its temp file and the rename leaves the temp file behind; each such kill
// would leave one more. One that has not changed for a minute is no write in progress (a save takes
// milliseconds), so another process saving into the same folder keeps its own.
void RemoveLeftoverTempFiles(const std::string& folder) {
    constexpr auto kSettled = std::chrono::minutes(1);
    // Has to match the temp name that StageFile builds from the preferences path, or leftovers are
    // no longer found.
    const std::string prefix = std::string(Preferences::kFileName) + ".tmp-";
    std::error_code ec;
    int removed = 0;
    // The error_code overloads keep the scan from throwing. A successful increment clears ec, so a
    // file that vanished between two calls is skipped without ending the loop.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // rfind with position 0 can match only at the start, so this is a "starts with" test.
        if (name.rfind(prefix, 0) != 0 || !it->is_regular_file(ec)) continue;
        const auto written = fs::last_write_time(it->path(), ec);
        if (ec || fs::file_time_type::clock::now() - written < kSettled) continue;
        if (fs::remove(it->path(), ec)) ++removed;
    }
    if (removed > 0)
        Log::Info("preferences: removed " + std::to_string(removed) + " leftover temp file" +
                  (removed == 1 ? "" : "s") + " of an interrupted save");
}

}  // namespace

Preferences::Preferences(std::string folder) : folder_(std::move(folder)) {
    previous_ = g_current;
    g_current = this;
}

Preferences::~Preferences() {
    if (g_current == this) g_current = previous_;
}

Preferences& Preferences::Current() {
    if (!g_current) throw std::logic_error("no preferences store is open");
    return *g_current;
}

bool Preferences::HasCurrent() {
    return g_current != nullptr;
}

// Resolves the default folder on first use and caches it, so a PrefsFolder override set later does
// not move this store. Trailing slashes are trimmed from the default, but a lone "/" is kept. May
// throw what PrefsFolder::Path throws.
const std::string& Preferences::Folder() {
    if (folder_.empty()) {
        folder_ = PrefsFolder::Path();
        while (folder_.size() > 1 && folder_.back() == '/')
            folder_.pop_back();
    }
    return folder_;
}

std::string Preferences::FilePath() {
    return (fs::path(Folder()) / kFileName).string();
}

void Preferences::SetAside(const std::string& path, const std::string& reason) {
    // Keep every broken copy: a later failure must not overwrite an earlier one.
    std::string aside = path + ".broken-" + Stamp();
    std::error_code ec;
    // symlink_status does not follow links, so even a dangling link counts as a taken name. If the
    // plain stamped name exists, "-1", "-2" and so on are tried until one is free.
    for (int n = 1; fs::exists(fs::symlink_status(aside, ec)); ++n)
        aside = path + ".broken-" + Stamp() + "-" + std::to_string(n);
    fs::rename(path, aside, ec);
    if (ec) {
        Log::Error("preferences: " + path + " " + reason + " and could not be set aside (" + ec.message() +
                   "); starting with empty preferences");
        return;
    }
    Log::Error("preferences: " + path + " " + reason + "; set aside as " +
               fs::path(aside).filename().string() + ", starting with empty preferences");
}

void Preferences::EnsureLoaded() {
    if (loaded_) return;
    // Set before the work, so a failed load is neither retried nor logged again on each access;
    // the store simply stays empty.
    loaded_ = true;
    std::string path;
    // Folder() and the cleanup can throw, while callers such as HasKey expect a plain answer.
    try {
        const std::string& folder = Folder();
        std::error_code ec;
        fs::create_directories(folder, ec);
        if (ec) {
            Log::Error("preferences: cannot create the folder " + folder + " (" + ec.message() +
                       "); starting with empty preferences");
            return;
        }
        path = FilePath();
        RemoveLeftoverTempFiles(folder);
    } catch (const std::exception& e) {
        Log::Error(std::string("preferences: ") + e.what() + "; starting with empty preferences");
        return;
    }

    std::string text, why;
    bool missing = false;
    if (!ReadWhole(path, text, why, missing)) {
        // A missing file is the normal first run and needs no log line; only an unreadable one is
        // moved away.
        if (!missing) SetAside(path, why);
        return;
    }
    if (text.empty()) return SetAside(path, "is empty");
    // With exceptions turned off, a syntax error yields a discarded value, tested on the next
    // line.
    const auto doc = nlohmann::json::parse(text, nullptr, false);
    if (doc.is_discarded()) return SetAside(path, "is not valid JSON");
    if (!doc.is_object()) return SetAside(path, "does not hold a JSON object");
    // Filled separately and moved into values_ only at the end. For {"a":"1","b":2} the number
    // rejects the whole file, and "a" is not kept either.
    std::map<std::string, std::string> values;
    for (const auto& [key, value] : doc.items()) {
        if (!value.is_string())
            return SetAside(path, "holds a value that is not a string (key '" + key + "')");
        values[key] = value.get<std::string>();
    }
    values_ = std::move(values);
}

bool Preferences::HasKey(const std::string& key) {
    EnsureLoaded();
    // Lookups apply the same conversion as SetString, so an ill-formed key still finds the entry
    // stored under its repaired form.
    return values_.count(Utf8::ToValid(key)) > 0;
}

std::string Preferences::GetString(const std::string& key, const std::string& defaultValue) {
    EnsureLoaded();
    const auto it = values_.find(Utf8::ToValid(key));
    return it == values_.end() ? defaultValue : it->second;
}

bool Preferences::SetString(const std::string& key, const std::string& value) {
    EnsureLoaded();
    values_[Utf8::ToValid(key)] = Utf8::ToValid(value);
    return Save();
}

bool Preferences::DeleteKey(const std::string& key) {
    EnsureLoaded();
    // An absent key changes nothing, so the file is not rewritten.
    if (values_.erase(Utf8::ToValid(key)) == 0) return true;
    return Save();
}

const std::map<std::string, std::string>& Preferences::Values() {
    EnsureLoaded();
    return values_;
}

// Writes the complete map, creating the folder again in case it was removed since loading. An
// error from create_directories is not checked here, because the write that follows then fails and
// is logged. Returning false leaves values_ as changed.
bool Preferences::Save() {
    const nlohmann::json doc(values_);
    try {
        const std::string& folder = Folder();
        std::error_code ec;
        fs::create_directories(folder, ec);
        WriteFileAtomically(FilePath(), doc.dump(2) + "\n");
    } catch (const std::exception& e) {
        Log::Error(std::string("preferences: not saved: ") + e.what());
        return false;
    }
    return true;
}

}  // namespace Engine
