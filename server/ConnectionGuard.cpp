/*
 * Limits the open connections in total and per address, and cuts clients whose request does not
 * arrive in time. Admit reserves a place, Opened turns the reservation into a tracked connection,
 * RequestIn lifts its deadline, AnswerSent sets a new one, and Closed forgets it. A background
 * thread calls Sweep at intervals to shut overdue sockets and drop stale reservations. One mutex
 * guards the maps and counters, and the log callback runs after it is released.
 */
#include "ConnectionGuard.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace LeaderboardService {

// A null address or another family gives "?" with port 0, so such peers share one entry in the
// per-address count. The port is converted to host order, and the pointer for it may be null.
std::string AddressText(const sockaddr* a, std::uint16_t* port) {
    char text[INET6_ADDRSTRLEN] = "?";
    std::uint16_t p = 0;
    if (a && a->sa_family == AF_INET) {
        const auto* v4 = reinterpret_cast<const sockaddr_in*>(a);
        inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text);
        p = ntohs(v4->sin_port);
    } else if (a && a->sa_family == AF_INET6) {
        const auto* v6 = reinterpret_cast<const sockaddr_in6*>(a);
        inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof text);
        p = ntohs(v6->sin6_port);
    }
    if (port) *port = p;
    return text;
}

ConnectionGuard::ConnectionGuard(ConnectionLimits limits, std::function<void(const std::string&)> log,
                                 std::function<Clock::time_point()> now, std::chrono::milliseconds sweepEvery)
    : limits_(limits), log_(std::move(log)), now_(std::move(now)) {
    sweeper_ = std::thread([this, sweepEvery] {
        std::unique_lock lock(mutex_);
        while (!stop_) {
            wake_.wait_for(lock, sweepEvery);
            // Tested again after the wait, so a wake-up from the destructor ends the thread
            // without one more sweep. A spurious wake-up merely sweeps early.
            if (stop_) break;
            // Sweep locks the same mutex itself; calling it with the lock held would deadlock.
            lock.unlock();
            Sweep();
            lock.lock();
        }
    });
}

ConnectionGuard::~ConnectionGuard() {
    {
        std::lock_guard lock(mutex_);
        // Set under the mutex so that the change cannot fall between the sweeper's test and its
        // wait, where the notification would be lost. The lock is released before the join, as the
        // sweeper needs it to finish.
        stop_ = true;
    }
    wake_.notify_all();
    sweeper_.join();
}

bool ConnectionGuard::Admit(const sockaddr* peer) {
    const std::string address = AddressText(peer);
    std::string refusal;
    {
        std::lock_guard lock(mutex_);
        // Accepted connections count from here: several event loops accept at once, and the
        // library reports a connection as open only after this returns.
        const auto per = perAddress_.find(address);
        // Open and reserved places count together: with a limit of 10 per address, 7 open and 3
        // reserved refuse the next one.
        const auto held = reserved_.find(address);
        const int fromAddress = (per == perAddress_.end() ? 0 : per->second) +
                                (held == reserved_.end() ? 0 : static_cast<int>(held->second.size()));
        if (static_cast<int>(connections_.size()) + reservedTotal_ >= limits_.total)
            refusal = "refused a connection from " + address + ": " + std::to_string(limits_.total) +
                      " connections are open (the service's limit)";
        else if (fromAddress >= limits_.perAddress)
            refusal = "refused a connection from " + address + ": " + std::to_string(limits_.perAddress) +
                      " connections are open from this address (the limit per address)";
        else {
            // Stamped with the real clock, which Sweep also uses to expire reservations; the
            // injected clock drives the deadlines alone.
            reserved_[address].push_back(Clock::now());
            ++reservedTotal_;
        }
    }
    if (refusal.empty()) return true;
    log_(refusal);
    return false;
}

ConnectionGuard::Connection* ConnectionGuard::Opened(int fd, const sockaddr* peer) {
    auto c = std::make_unique<Connection>();
    c->fd = fd;
    c->address = AddressText(peer, &c->port);
    Connection* raw = c.get();
    std::lock_guard lock(mutex_);
    c->deadline = now_() + limits_.deadline;
    ++perAddress_[c->address];
    const auto held = reserved_.find(c->address);
    // One reservation becomes this connection. Those of an address are interchangeable, so the
    // oldest goes. Emptied queues are erased, which is why the front can be popped unchecked. If
    // the reservation has already lapsed, the connection is still tracked.
    if (held != reserved_.end()) {
        held->second.pop_front();
        --reservedTotal_;
        if (held->second.empty()) reserved_.erase(held);
    }
    // The map owns the object and is keyed by its address, so the returned pointer stays valid
    // until Closed erases it.
    connections_.emplace(raw, std::move(c));
    return raw;
}

void ConnectionGuard::Closed(Connection* c) {
    if (!c) return;
    std::lock_guard lock(mutex_);
    // The address is read before the erase below, which destroys the connection and leaves the
    // caller's pointer dead.
    auto it = perAddress_.find(c->address);
    if (it != perAddress_.end() && --it->second <= 0) perAddress_.erase(it);
    connections_.erase(c);
}

void ConnectionGuard::RequestIn(Connection* c) {
    if (!c) return;
    std::lock_guard lock(mutex_);
    // The farthest time point means no deadline: a slow answer is not held against the client.
    c->deadline = Clock::time_point::max();
}

void ConnectionGuard::AnswerSent(Connection* c) {
    if (!c) return;
    std::lock_guard lock(mutex_);
    // The client gets a full new period for its next request on the same connection.
    c->deadline = now_() + limits_.deadline;
}

int ConnectionGuard::Sweep() {
    std::vector<std::string> cut;
    {
        std::lock_guard lock(mutex_);
        // A reservation that never became a connection (the library gave up on it) lapses.
        const auto lapse = Clock::now() - std::chrono::seconds(5);
        for (auto it = reserved_.begin(); it != reserved_.end();) {
            // New reservations go to the back, so the front is the oldest and the loop can stop at
            // the first fresh one.
            while (!it->second.empty() && it->second.front() < lapse) {
                it->second.pop_front();
                --reservedTotal_;
            }
            it = it->second.empty() ? reserved_.erase(it) : std::next(it);
        }
        const auto now = now_();
        for (auto& [key, owned] : connections_) {
            Connection& c = *owned;
            // A connection already cut stays in the map until Closed is called; skipping it avoids
            // a second shutdown and log line.
            if (c.cut || c.deadline > now) continue;
            // The descriptor is the library's: make sure it is still this client's before cutting.
            sockaddr_storage peer{};
            socklen_t len = sizeof peer;
            std::uint16_t port = 0;
            // A closed descriptor fails the lookup, and one reused for another client shows a
            // different address or port. In either case it is left alone.
            if (::getpeername(c.fd, reinterpret_cast<sockaddr*>(&peer), &len) != 0 ||
                AddressText(reinterpret_cast<sockaddr*>(&peer), &port) != c.address || port != c.port)
                continue;
            // The library sees the end of the stream and closes the connection itself.
            ::shutdown(c.fd, SHUT_RDWR);
            c.cut = true;
            cut.push_back(c.address);
        }
    }
    // Whole seconds are written as such: 3000 ms becomes "3 s", 1500 stays "1500 ms".
    for (const std::string& a : cut)
        log_("closed a connection from " + a + ": the request was not complete within " +
             (limits_.deadline.count() % 1000 == 0 ? std::to_string(limits_.deadline.count() / 1000) + " s"
                                                   : std::to_string(limits_.deadline.count()) + " ms"));
    return static_cast<int>(cut.size());
}

// Counts tracked connections without the reservations, so it can be lower than the number Admit
// compares with the limit.
int ConnectionGuard::Open() {
    std::lock_guard lock(mutex_);
    return static_cast<int>(connections_.size());
}

// The address must be spelled as AddressText writes it, or the lookup finds nothing and gives 0.
int ConnectionGuard::OpenFrom(const std::string& address) {
    std::lock_guard lock(mutex_);
    const auto it = perAddress_.find(address);
    return it == perAddress_.end() ? 0 : it->second;
}

}  // namespace LeaderboardService
