#pragma once
// CommitStats: how group commit behaves under load, for the log line at stop and for tests. Counts
// transactions and the posts in them (a histogram of batch sizes) and where a post's time goes:
// reading and checking the request, waiting for the writer, the store (of which the commit and its
// sync), and from the commit to its answer being queued. Thread-safe; times are not asserted anywhere.
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

namespace LeaderboardService {

class CommitStats {
  public:
    using Duration = std::chrono::steady_clock::duration;
    // Batch sizes 1, 2-3, 4-7, ... 512-1023, 1024 and more.
    static constexpr std::size_t kBuckets = 11;

    struct Snapshot {
        std::uint64_t transactions = 0;
        std::uint64_t posts = 0;  // in committed or failed transactions
        std::size_t largestBatch = 0;
        std::array<std::uint64_t, kBuckets> batchSizes{};
        Duration store{}, commit{};          // summed over transactions
        Duration read{}, queue{}, answer{};  // summed over posts
        std::uint64_t answered = 0;
    };

    void Transaction(std::size_t posts, Duration store, Duration commit);
    void Answered(Duration read, Duration queue, Duration answer);
    Snapshot Get() const;
    // One line: transactions, posts, mean and largest batch, the histogram, the mean times.
    std::string Summary() const;

  private:
    mutable std::mutex mutex_;
    Snapshot s_;
};

}  // namespace LeaderboardService
