#pragma once
// RateLimiter: at most N requests per client address in any rolling minute. Thread-safe.
#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>

namespace LeaderboardService {

class RateLimiter {
  public:
    using Clock = std::chrono::steady_clock;

    // `perMinute` 0 or less: no limit.
    explicit RateLimiter(int perMinute, std::function<Clock::time_point()> now = &Clock::now);

    // Counts one request from `address`; false when it is over the limit (it is not counted then).
    bool Allow(const std::string& address);
    std::size_t TrackedAddresses();

  private:
    void Sweep(Clock::time_point now);

    int perMinute_;
    std::function<Clock::time_point()> now_;
    std::mutex mutex_;
    std::unordered_map<std::string, std::deque<Clock::time_point>> seen_;
    Clock::time_point lastSweep_{};
};

}  // namespace LeaderboardService
