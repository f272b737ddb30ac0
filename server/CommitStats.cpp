/*
 * Keeps running sums and a histogram under one mutex, and works out means when a summary is asked
 * for. Transaction adds the figures of one store transaction and Answered those of one post, so
 * each group of sums has its own count to be divided by. Summary formats a copy taken by Get,
 * which keeps the lock out of the text work.
 */
#include "CommitStats.h"

#include <cstdio>

namespace LeaderboardService {

namespace {
// A count of zero gives 0.0, so a summary before the first post does not divide by zero.
double Ms(CommitStats::Duration d, std::uint64_t count) {
    return count ? std::chrono::duration<double, std::milli>(d).count() / static_cast<double>(count) : 0.0;
}
}  // namespace

void CommitStats::Transaction(std::size_t posts, Duration store, Duration commit) {
    std::size_t bucket = 0;
    // Finds the power of two at or below the batch size: 5 passes 2 and 4 but not 8, giving bucket
    // 2 for 4-7. Sizes 0 and 1 stay in bucket 0, and 1024 or more stop at the last.
    while (bucket + 1 < kBuckets && (std::size_t{2} << bucket) <= posts)
        ++bucket;
    std::lock_guard lock(mutex_);
    ++s_.transactions;
    s_.posts += posts;
    if (posts > s_.largestBatch) s_.largestBatch = posts;
    ++s_.batchSizes[bucket];
    s_.store += store;
    s_.commit += commit;
}

void CommitStats::Answered(Duration read, Duration queue, Duration answer) {
    std::lock_guard lock(mutex_);
    ++s_.answered;
    s_.read += read;
    s_.queue += queue;
    s_.answer += answer;
}

CommitStats::Snapshot CommitStats::Get() const {
    std::lock_guard lock(mutex_);
    return s_;
}

std::string CommitStats::Summary() const {
    const Snapshot s = Get();
    char text[256];
    std::snprintf(text, sizeof text,
                  "group commit: %llu posts in %llu transactions (mean %.1f, largest %zu); sizes",
                  static_cast<unsigned long long>(s.posts), static_cast<unsigned long long>(s.transactions),
                  s.transactions ? static_cast<double>(s.posts) / static_cast<double>(s.transactions) : 0.0,
                  s.largestBatch);
    std::string line = text;
    for (std::size_t b = 0; b < kBuckets; ++b) {
        if (!s.batchSizes[b]) continue;
        const std::size_t low = std::size_t{1} << b;
        const std::string range = b + 1 == kBuckets ? std::to_string(low) + "+"
                                  : low == 1        ? "1"
                                                    : std::to_string(low) + "-" + std::to_string(2 * low - 1);
        line += " " + range + ":" + std::to_string(s.batchSizes[b]);
    }
    // The buffer can be used again because its first text was already copied into the line.
    std::snprintf(
        text, sizeof text,
        "; per transaction: store %.3f ms, of which commit and sync %.3f ms; per post: read %.3f ms, "
        "queue %.3f ms, commit to answer %.3f ms",
        Ms(s.store, s.transactions), Ms(s.commit, s.transactions), Ms(s.read, s.answered),
        Ms(s.queue, s.answered), Ms(s.answer, s.answered));
    return line + text;
}

}  // namespace LeaderboardService
