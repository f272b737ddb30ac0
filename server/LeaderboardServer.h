#pragma once
// LeaderboardServer: the game's leaderboard over HTTPS.
//   GET /   the best `top` rows as "name,score,name,score,..." (highest first, ties by arrival)
//   POST /  a form with "Id" (the nickname), "Score" and optionally "Key" (the client's identifier of
//           the score); 200 "OK" once the row is on disk, or at once when that key is already stored
// Refusals are one line of text: 400 for a bad field, 413 for a body over the limit, 429 over the
// per-address rate. One log line per request.
#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "RateLimiter.h"
#include "ScoreStore.h"

namespace httplib {
class SSLServer;
}

namespace LeaderboardService {

struct ServerOptions {
    std::string bind = "127.0.0.1";
    int port = 8443;  // 0: any free port (see Port())
    std::string db = "leaderboard.db";
    std::string cert;
    std::string key;
    int top = 50;
    int postsPerMinute = 30;  // per client address; 0: no limit
    std::size_t maxBodyBytes = 4096;
    int threads = 64;  // each keep-alive connection holds one while it is open
    // Called right after a post's row is committed, before the answer leaves (tests cut the service
    // off there to lose the answer of a stored score).
    std::function<void()> afterStore;
    // Where the request lines go (stderr when empty). Called from the worker threads, one line at a time.
    std::function<void(const std::string&)> log;
};

class LeaderboardServer {
  public:
    // Opens the database and loads the certificate; throws std::runtime_error on failure.
    explicit LeaderboardServer(ServerOptions options);
    ~LeaderboardServer();
    LeaderboardServer(const LeaderboardServer&) = delete;
    LeaderboardServer& operator=(const LeaderboardServer&) = delete;

    // Binds the socket; returns the port (useful with port 0). Throws when it cannot bind.
    int Bind();
    // Serves until Stop(); returns false when the listener failed.
    bool Run();
    // Bind() and Run() on a thread of its own; returns once requests are being accepted.
    void Start();
    // Stops accepting, finishes the requests in progress and returns; safe to call from any thread.
    void Stop();

    int Port() const { return port_; }
    ScoreStore& Store() { return store_; }

  private:
    void Routes();
    void RefreshTable();
    std::shared_ptr<const std::string> Table();
    void Log(const std::string& line);

    ServerOptions options_;
    ScoreStore store_;
    RateLimiter limiter_;
    std::unique_ptr<httplib::SSLServer> http_;
    std::mutex writeMutex_;  // one writer at a time, so the cached table follows the commit order
    std::mutex tableMutex_;
    std::shared_ptr<const std::string> table_;
    std::mutex logMutex_;
    std::thread thread_;
    int port_ = 0;
};

// The table as the game reads it: fields joined by commas, no header, no trailing comma.
std::string FormatTable(const std::vector<ScoreRow>& rows);

}  // namespace LeaderboardService
