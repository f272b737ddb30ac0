#pragma once
// LeaderboardServer: the game's leaderboard over HTTPS, on libmicrohttpd (epoll, a small thread pool;
// an idle or slow connection costs no thread).
//   GET /   the best `top` rows as "name,score,name,score,..." (highest first, ties by arrival)
//   POST /  a form with "Id" (the nickname), "Score" and optionally "Key" (idempotency); 200 "OK"
//           once the row is committed, or once a row with that key already is
// Refusals are one line of text: 400 for a bad form or field, 404/405 for another path or method,
// 413 for a body over the limit (whatever the transfer encoding), 429 over the per-address rate,
// 503 while stopping. One log line per request, refused ones included, and one per refused or cut
// connection. Posts are committed in groups by one writer thread: one transaction and one sync for
// all posts waiting at that moment.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "CommitStats.h"
#include "ConnectionGuard.h"
#include "ScoreStore.h"
#include "TopTable.h"

struct MHD_Daemon;
struct MHD_Connection;

namespace LeaderboardService {

class StaticFiles;

struct ServerOptions {
    std::string bind = "127.0.0.1";
    int port = 8443;                    // 0: any free port (see Port())
    std::string db = "leaderboard.db";  // a SQLite file, or postgresql://...
    std::string cert;
    std::string key;
    int top = 50;
    int postsPerMinute = 30;  // per client address; 0: no limit
    std::size_t maxBodyBytes = 4096;
    int threads = 4;  // event loops; connections are spread over them
    int maxConnections = 4096;
    int perAddressConnections = 16;
    std::chrono::milliseconds requestDeadline{10000};  // whole head and body of one request
    // Where the log lines go (stderr when empty). Called from several threads, one line at a time.
    std::function<void(const std::string&)> log;
    // The clock of the request deadlines; tests step their own.
    std::function<std::chrono::steady_clock::time_point()> now = &std::chrono::steady_clock::now;
    // SO_REUSEPORT on the listening socket, so that a service coming back can take up a port that
    // another socket of the same user still holds (tests keep their ports reserved that way).
    bool reusePort = false;
    // Called on the writer thread after each committed batch, before any of it is answered (tests
    // use it to lose an answer after the commit).
    std::function<void()> afterStore;
    // Called when a post joins the writer's queue, with the number of posts then waiting (tests hold
    // the writer in afterStore until a crowd has gathered).
    std::function<void(std::size_t waiting)> queued;
    // A folder served read-only under /play/ (the browser build of the game); empty: none.
    std::string playDir;
};

class LeaderboardServer {
  public:
    // Opens and checks the database, loads the table and checks the certificate; throws
    // std::runtime_error naming what is wrong.
    explicit LeaderboardServer(ServerOptions options);
    ~LeaderboardServer();
    LeaderboardServer(const LeaderboardServer&) = delete;
    LeaderboardServer& operator=(const LeaderboardServer&) = delete;

    // Binds and starts serving on the library's threads; returns once connections are accepted.
    void Start();
    // Closes the listening socket at once, answers the posts already taken, then drops every
    // connection. Bounded whatever the clients do; safe to call twice.
    void Stop();

    int Port() const { return port_; }
    ScoreStore& Store() { return *store_; }
    ConnectionGuard& Guard() { return *guard_; }
    // Transactions and posts committed so far, batch sizes and where the time went; logged at stop.
    const CommitStats& Commits() const { return commits_; }

    struct Request;
    struct Callbacks;  // the library's entry points
    friend struct Callbacks;

  private:
    int Handle(MHD_Connection* c, Request& r, const char* upload, std::size_t* uploadSize);
    int HandlePost(MHD_Connection* c, Request& r);
    int Answer(MHD_Connection* c, Request& r, unsigned status, const std::string& text);
    int AnswerTable(MHD_Connection* c, Request& r);
    int AnswerFile(MHD_Connection* c, Request& r);
    void Completed(MHD_Connection* c, Request* r, int termination);
    void Writer();
    void Log(const std::string& line);

    ServerOptions options_;
    std::unique_ptr<ScoreStore> store_;
    TopTable table_;
    std::unique_ptr<ConnectionGuard> guard_;
    CommitStats commits_;
    std::unique_ptr<StaticFiles> play_;
    std::string certPem_, keyPem_;
    MHD_Daemon* daemon_ = nullptr;
    int port_ = 0;

    struct CachedAnswer;
    std::mutex answerMutex_;
    std::shared_ptr<CachedAnswer> answer_;

    // Posts waiting for the writer, each with its suspended connection.
    std::mutex queueMutex_;
    std::condition_variable queueWake_;
    std::condition_variable drained_;
    std::deque<std::pair<MHD_Connection*, Request*>> queue_;
    int awaitingAnswer_ = 0;  // taken by the writer and not yet answered
    bool stopping_ = false;
    std::atomic<bool> closing_{false};  // accepted connections are closed at once
    bool writerDone_ = false;
    std::thread writer_;

    std::mutex logMutex_;
};

}  // namespace LeaderboardService
