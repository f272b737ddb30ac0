#pragma once
// A raw TLS client for the service's tests: it connects from a chosen loopback address, sends bytes
// exactly as given (pipelined requests, chunked bodies, a head cut in half) and reads what comes
// back. Reads are bounded so that a fault fails the test instead of hanging it.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

namespace ServerTest {

struct HttpAnswer {
    int status = 0;
    std::string headers;
    std::string body;
};

// The complete answers at the front of `stream` (bodies by Content-Length).
inline std::vector<HttpAnswer> ParseAnswers(const std::string& stream) {
    std::vector<HttpAnswer> out;
    std::size_t at = 0;
    for (;;) {
        const std::size_t end = stream.find("\r\n\r\n", at);
        if (end == std::string::npos || stream.compare(at, 9, "HTTP/1.1 ") != 0) break;
        HttpAnswer a;
        a.status = std::atoi(stream.c_str() + at + 9);
        a.headers = stream.substr(at, end - at);
        std::size_t length = 0;
        for (const char* name : {"Content-Length: ", "content-length: "}) {
            const std::size_t h = a.headers.find(name);
            if (h != std::string::npos) length = std::strtoul(a.headers.c_str() + h + 16, nullptr, 10);
        }
        if (stream.size() < end + 4 + length) break;
        a.body = stream.substr(end + 4, length);
        out.push_back(a);
        at = end + 4 + length;
    }
    return out;
}

class TlsProbe {
  public:
    // TCP connection from `source` to 127.0.0.1:`port`; the TLS handshake unless `handshake` is false.
    TlsProbe(int port, const std::string& source = "127.0.0.1", bool handshake = true) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in from{};
        from.sin_family = AF_INET;
        inet_pton(AF_INET, source.c_str(), &from.sin_addr);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(static_cast<std::uint16_t>(port));
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
            ::connect(fd_, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0)
            throw std::runtime_error("probe: cannot connect from " + source);
        timeval limit{10, 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        ::setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
        if (handshake) Handshake();
    }
    ~TlsProbe() {
        if (ssl_) SSL_free(ssl_);
        if (ctx_) SSL_CTX_free(ctx_);
        if (fd_ >= 0) ::close(fd_);
    }
    TlsProbe(const TlsProbe&) = delete;
    TlsProbe& operator=(const TlsProbe&) = delete;

    bool Handshake() {
        // OpenSSL writes with plain write(): a hello sent to a connection the service has just refused
        // must come back as an error, not end the test process with SIGPIPE.
        static const bool quiet = std::signal(SIGPIPE, SIG_IGN) != SIG_ERR;
        (void)quiet;
        ctx_ = SSL_CTX_new(TLS_client_method());
        ssl_ = SSL_new(ctx_);
        SSL_set_fd(ssl_, fd_);
        SSL_set_tlsext_host_name(ssl_, "localhost");
        return SSL_connect(ssl_) == 1;
    }
    bool Send(const std::string& bytes) {
        if (!ssl_)
            return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) ==
                   static_cast<ssize_t>(bytes.size());
        return SSL_write(ssl_, bytes.data(), static_cast<int>(bytes.size())) ==
               static_cast<int>(bytes.size());
    }
    // Reads until `count` whole answers are in, the peer closes, or 10 s pass without a byte.
    std::vector<HttpAnswer> Read(std::size_t count) {
        while (ParseAnswers(received_).size() < count && ReadSome()) {
        }
        return ParseAnswers(received_);
    }
    // True once the peer has closed the connection (waits up to 10 s of silence).
    bool Closed() {
        while (ReadSome()) {
        }
        return closed_;
    }

  private:
    bool ReadSome() {
        char buf[16384];
        errno = 0;
        const int n =
            ssl_ ? SSL_read(ssl_, buf, sizeof buf) : static_cast<int>(::recv(fd_, buf, sizeof buf, 0));
        if (n > 0) {
            received_.append(buf, static_cast<std::size_t>(n));
            return true;
        }
        // A close, a reset or a TLS alert all end the connection; a time-out does not.
        closed_ = !(errno == EAGAIN || errno == EWOULDBLOCK) || n == 0;
        if (ssl_ && n <= 0) {
            const int e = SSL_get_error(ssl_, n);
            closed_ = e == SSL_ERROR_ZERO_RETURN || e == SSL_ERROR_SSL ||
                      (e == SSL_ERROR_SYSCALL && !(errno == EAGAIN || errno == EWOULDBLOCK));
        }
        ERR_clear_error();
        return false;
    }

    int fd_ = -1;
    SSL_CTX* ctx_ = nullptr;
    SSL* ssl_ = nullptr;
    std::string received_;
    bool closed_ = false;
};

}  // namespace ServerTest
