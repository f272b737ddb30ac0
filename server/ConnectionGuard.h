#pragma once
// ConnectionGuard: what keeps a few clients from locking everyone else out. It caps connections per
// client address and in all, and gives each request a deadline for its whole head and body, counted
// from the accept (or from the end of the previous answer on a kept-alive connection): a client that
// drips bytes is cut off when the deadline passes, however busy it looks. Thread-safe.
#include <sys/socket.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>

namespace LeaderboardService {

struct ConnectionLimits {
    int perAddress = 16;
    int total = 4096;
    std::chrono::milliseconds deadline{10000};
};

class ConnectionGuard {
  public:
    using Clock = std::chrono::steady_clock;

    struct Connection {
        int fd = -1;
        std::string address;
        std::uint16_t port = 0;
        Clock::time_point deadline = Clock::time_point::max();
        bool cut = false;
    };

    // `now` drives the deadlines (tests step it); a sweep runs every `sweepEvery` of real time.
    ConnectionGuard(ConnectionLimits limits, std::function<void(const std::string&)> log,
                    std::function<Clock::time_point()> now = &Clock::now,
                    std::chrono::milliseconds sweepEvery = std::chrono::milliseconds(100));
    ~ConnectionGuard();
    ConnectionGuard(const ConnectionGuard&) = delete;
    ConnectionGuard& operator=(const ConnectionGuard&) = delete;

    // At accept: false (and a log line naming the address) when a cap is reached.
    bool Admit(const sockaddr* peer);
    Connection* Opened(int fd, const sockaddr* peer);
    void Closed(Connection* c);
    // The whole request is in: the connection waits for us, not for the client.
    void RequestIn(Connection* c);
    // The answer is out: the next request's deadline starts.
    void AnswerSent(Connection* c);
    // Cuts every connection past its deadline; returns how many.
    int Sweep();
    int Open();
    int OpenFrom(const std::string& address);

  private:
    ConnectionLimits limits_;
    std::function<void(const std::string&)> log_;
    std::function<Clock::time_point()> now_;
    std::mutex mutex_;
    std::unordered_map<Connection*, std::unique_ptr<Connection>> connections_;
    std::unordered_map<std::string, int> perAddress_;
    std::unordered_map<std::string, std::deque<Clock::time_point>> reserved_;  // admitted, not yet open
    int reservedTotal_ = 0;
    bool stop_ = false;
    std::condition_variable wake_;
    std::thread sweeper_;
};

// "127.0.0.1" / "::1" and the port of a socket address.
std::string AddressText(const sockaddr* a, std::uint16_t* port = nullptr);

}  // namespace LeaderboardService
