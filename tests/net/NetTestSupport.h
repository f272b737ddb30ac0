#pragma once
// Real peers for the HTTP client's tests, all on 127.0.0.1 with ports the kernel picks:
// a TLS server with a canned answer, a port that refuses, a listener that never answers, and the
// certificates to trust (or not). Nothing here is shared between tests.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

#include "SelfSignedCert.h"
#include "platform/net/HttpClient.h"

namespace NetTest {

// A fresh folder, removed again at the end of the test.
class TempFolder {
  public:
    TempFolder() {
        std::string templ = (std::filesystem::temp_directory_path() / "arrow-net-XXXXXX").string();
        if (!::mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
        path_ = templ;
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }

  private:
    std::filesystem::path path_;
};

// A self-signed CA/server pair of its own in `folder`/`name`.
inline LeaderboardService::CertFiles MakeCert(const TempFolder& folder, const std::string& name) {
    return LeaderboardService::EnsureSelfSignedCert(folder / name);
}

// What the canned server answers, and what it saw last.
struct Canned {
    int status = 200;
    std::string body;
    bool chunked = false;
    std::string lastBody;
    std::string lastContentType;
    int requests = 0;
};

class CannedTlsServer {
  public:
    explicit CannedTlsServer(const LeaderboardService::CertFiles& cert)
        : server_(cert.cert.c_str(), cert.key.c_str()) {
        if (!server_.is_valid()) throw std::runtime_error("canned server: bad certificate");
        const auto answer = [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex_);
            ++canned_.requests;
            canned_.lastBody = req.body;
            canned_.lastContentType = req.get_header_value("Content-Type");
            res.status = canned_.status;
            if (!canned_.chunked) {
                res.set_content(canned_.body, "text/plain");
                return;
            }
            auto body = std::make_shared<std::string>(canned_.body);
            res.set_chunked_content_provider(
                "text/plain", [body](std::size_t offset, httplib::DataSink& sink) {
                    if (offset >= body->size()) {
                        sink.done();
                        return true;
                    }
                    const std::size_t n = std::min<std::size_t>(64 * 1024, body->size() - offset);
                    return sink.write(body->data() + offset, n);
                });
        };
        server_.Get("/", answer);
        server_.Post("/", answer);
        port_ = server_.bind_to_any_port("127.0.0.1");
        if (port_ <= 0) throw std::runtime_error("canned server: cannot bind");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        for (int i = 0; i < 5000 && !server_.is_running(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~CannedTlsServer() {
        server_.stop();
        if (thread_.joinable()) thread_.join();
    }

    std::string Url() const { return "https://127.0.0.1:" + std::to_string(port_) + "/"; }
    void Answer(int status, std::string body, bool chunked = false) {
        std::lock_guard lock(mutex_);
        canned_.status = status;
        canned_.body = std::move(body);
        canned_.chunked = chunked;
    }
    Canned Seen() {
        std::lock_guard lock(mutex_);
        return canned_;
    }

  private:
    httplib::SSLServer server_;
    std::mutex mutex_;
    Canned canned_;
    int port_ = 0;
    std::thread thread_;
};

// A TCP socket on 127.0.0.1. Listening, it completes connections in the kernel and never says a
// word (a hung server); not listening, it holds a port on which every connection is refused.
class RawPort {
  public:
    explicit RawPort(bool listening) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = 0;
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
            throw std::runtime_error("raw port: cannot bind");
        if (listening && ::listen(fd_, 16) != 0) throw std::runtime_error("raw port: cannot listen");
        socklen_t len = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
    }
    ~RawPort() { ::close(fd_); }
    RawPort(const RawPort&) = delete;
    RawPort& operator=(const RawPort&) = delete;
    std::string Url() const { return "https://127.0.0.1:" + std::to_string(port_) + "/"; }

  private:
    int fd_ = -1;
    int port_ = 0;
};

// Runs `frame` until `done` holds, waiting on the client's sockets in between; bounded so that a
// fault fails the test instead of hanging it.
inline bool RunUntil(Engine::HttpClient& http, const std::function<bool()>& done,
                     const std::function<void()>& frame,
                     std::chrono::seconds limit = std::chrono::seconds(30)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        http.WaitForActivity(20);
        frame();
    }
    return true;
}

}  // namespace NetTest
