/*
 * Keeps the best rows sorted in a set and caches their formatted text. Reset and Merge change the
 * rows, raise the version and drop the cached body, which the next Body call rebuilds; a caller
 * holding the old body keeps it alive through its shared_ptr.
 */
#include "TopTable.h"

namespace LeaderboardService {

namespace {
template <class Rows>
std::string Format(const Rows& rows) {
    std::string body;
    for (const ScoreRow& r : rows) {
        if (!body.empty()) body += ',';
        body += r.name;
        body += ',';
        body += std::to_string(r.score);
    }
    return body;
}
}  // namespace

std::string FormatTable(const std::vector<ScoreRow>& rows) {
    return Format(rows);
}

void TopTable::Reset(const std::vector<ScoreRow>& rows) {
    std::lock_guard lock(mutex_);
    rows_.clear();
    rows_.insert(rows.begin(), rows.end());
    Trim();
    ++version_;
    body_.reset();
}

void TopTable::Merge(const std::vector<ScoreRow>& rows) {
    std::lock_guard lock(mutex_);
    bool changed = false;
    for (const ScoreRow& r : rows) {
        // A full table skips rows that do not beat its last one: if that has score 50, a later 50
        // loses on its higher id.
        if (static_cast<int>(rows_.size()) >= limit_ && !Order{}(r, *rows_.rbegin())) continue;
        changed = rows_.insert(r).second || changed;
    }
    if (!changed) return;
    Trim();
    ++version_;
    body_.reset();
}

void TopTable::Trim() {
    while (static_cast<int>(rows_.size()) > limit_)
        rows_.erase(std::prev(rows_.end()));
}

std::shared_ptr<const std::string> TopTable::Body() {
    std::lock_guard lock(mutex_);
    if (!body_) body_ = std::make_shared<const std::string>(Format(rows_));
    return body_;
}

std::uint64_t TopTable::Version() {
    std::lock_guard lock(mutex_);
    return version_;
}

}  // namespace LeaderboardService
