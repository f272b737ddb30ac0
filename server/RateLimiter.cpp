/*
 * Keeps the times of the accepted requests per address and refuses a request while the last minute
 * already holds the permitted number.
 */
#include "RateLimiter.h"

namespace LeaderboardService {

namespace {
constexpr auto kWindow = std::chrono::minutes(1);
}

RateLimiter::RateLimiter(int perMinute, std::function<Clock::time_point()> now)
    : perMinute_(perMinute), now_(std::move(now)) {}

bool RateLimiter::Allow(const std::string& address) {
    if (perMinute_ <= 0) return true;
    std::lock_guard lock(mutex_);
    const auto now = now_();
    // Addresses that went quiet are forgotten once a minute, so memory follows the recent clients only.
    if (now - lastSweep_ >= kWindow) Sweep(now);
    auto& times = seen_[address];
    // With a limit of 3 and requests at 0, 10 and 20 s, one at 30 s is refused; at 60 s the first
    // has expired and the request passes.
    while (!times.empty() && now - times.front() >= kWindow)
        times.pop_front();
    if (static_cast<int>(times.size()) >= perMinute_) return false;
    times.push_back(now);
    return true;
}

std::size_t RateLimiter::TrackedAddresses() {
    std::lock_guard lock(mutex_);
    return seen_.size();
}

void RateLimiter::Sweep(Clock::time_point now) {
    lastSweep_ = now;
    for (auto it = seen_.begin(); it != seen_.end();) {
        // Times are appended in order, so if the newest has expired, all have.
        if (it->second.empty() || now - it->second.back() >= kWindow)
            it = seen_.erase(it);
        else
            ++it;
    }
}

}  // namespace LeaderboardService
