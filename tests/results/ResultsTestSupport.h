#pragma once
// The shipped leaderboard service on loopback for the results screen's tests, and a game pointed at
// it. The service can also run in a child process, so that a test can kill it as a crash would.
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "LeaderboardServer.h"
#include "harness/TestGame.h"
#include "net/NetTestSupport.h"

namespace ResultsTest {

// Holds a loopback port for the whole test without listening on it: connections are refused, the
// kernel never hands the port to another test, and a service (which binds with SO_REUSEPORT) can still
// take it up, as a service coming back on its address does.
class ReservedPort {
  public:
    ReservedPort() {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int yes = 1;
        ::setsockopt(fd_, SOL_SOCKET, SO_REUSEPORT, &yes, sizeof yes);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
            throw std::runtime_error("reserved port: cannot bind");
        socklen_t len = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
    }
    ~ReservedPort() { ::close(fd_); }
    ReservedPort(const ReservedPort&) = delete;
    ReservedPort& operator=(const ReservedPort&) = delete;
    int Port() const { return port_; }
    std::string Url() const { return "https://127.0.0.1:" + std::to_string(port_) + "/"; }

  private:
    int fd_ = -1;
    int port_ = 0;
};

class Service {
  public:
    // `port` 0: any free port.
    Service(const NetTest::TempFolder& dir, int port = 0, std::function<void()> afterStore = {}) {
        cert_ = NetTest::MakeCert(dir, "ca");
        LeaderboardService::ServerOptions o;
        o.port = port;
        o.db = dir / "scores.db";
        o.cert = cert_.cert;
        o.key = cert_.key;
        o.postsPerMinute = 0;
        o.afterStore = std::move(afterStore);
        o.reusePort = true;
        o.log = [](const std::string&) {};
        server_ = std::make_unique<LeaderboardService::LeaderboardServer>(o);
        server_->Start();
    }
    int Port() const { return server_->Port(); }
    std::string Url() const { return "https://127.0.0.1:" + std::to_string(Port()) + "/"; }
    const std::string& Ca() const { return cert_.cert; }
    LeaderboardService::ScoreStore& Store() { return server_->Store(); }

  private:
    LeaderboardService::CertFiles cert_;
    std::unique_ptr<LeaderboardService::LeaderboardServer> server_;
};

// The service in a child process that kills itself (SIGKILL) right after it has committed the first
// posted row, before the answer leaves. Fork happens before the test starts any thread of its own.
class DoomedService {
  public:
    DoomedService(const NetTest::TempFolder& dir, int port) {
        int fds[2];
        if (::pipe(fds) != 0) throw std::runtime_error("pipe failed");
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(fds[0]);
            try {
                Service s(dir, port, [] { ::kill(::getpid(), SIGKILL); });
                const int port = s.Port();
                (void)!::write(fds[1], &port, sizeof port);
                for (;;)
                    ::pause();
            } catch (...) {
                ::_exit(3);
            }
        }
        ::close(fds[1]);
        if (::read(fds[0], &port_, sizeof port_) != static_cast<ssize_t>(sizeof port_))
            throw std::runtime_error("the doomed service did not start");
        ::close(fds[0]);
    }
    ~DoomedService() {
        if (reaped_) return;
        ::kill(pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
    int Port() const { return port_; }
    // Whether the child has died (and been reaped). The client sees its connection reset while the
    // dying process closes its files, a moment before it is gone: wait for the exit (10 s at most).
    bool Dead() {
        if (reaped_) return true;
        const int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
        if (fd >= 0) {
            pollfd exited{fd, POLLIN, 0};
            (void)::poll(&exited, 1, 10000);
            ::close(fd);
        }
        int status = 0;
        reaped_ = ::waitpid(pid_, &status, WNOHANG) == pid_;
        return reaped_;
    }

  private:
    pid_t pid_ = -1;
    int port_ = 0;
    bool reaped_ = false;
};

inline Game::GameOptions Options(const std::string& url, const std::string& ca, const std::string& prefsDir,
                                 std::optional<Game::Status> phase = Game::Status::HitBoss) {
    Game::GameOptions o = Harness::HeadlessOptions(phase);
    o.leaderboardUrl = url;
    o.http.caFile = ca;
    o.http.connectTimeoutMs = 3000;
    o.http.totalTimeoutMs = 6000;
    o.prefsDir = prefsDir;
    return o;
}

inline bool Logged(Harness::TestGame& g, const std::string& part) {
    for (const auto& l : g.world().logLines())
        if (l.text.find(part) != std::string::npos) return true;
    return false;
}

inline int CountLogged(Harness::TestGame& g, const std::string& exact) {
    int n = 0;
    for (const auto& l : g.world().logLines())
        n += l.text == exact;
    return n;
}

}  // namespace ResultsTest
