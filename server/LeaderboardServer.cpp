#include "LeaderboardServer.h"

#include <httplib.h>
#include <openssl/ssl.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <stdexcept>

#include "ScoreValidation.h"

namespace LeaderboardService {

namespace {

constexpr const char* kText = "text/plain; charset=utf-8";

std::string UtcNow() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm utc{};
    gmtime_r(&t, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

void Refuse(httplib::Response& res, int status, const std::string& reason) {
    res.status = status;
    res.set_content(reason + "\n", kText);
}

}  // namespace

std::string FormatTable(const std::vector<ScoreRow>& rows) {
    std::string body;
    for (const ScoreRow& r : rows) {
        if (!body.empty()) body += ',';
        body += r.name;
        body += ',';
        body += std::to_string(r.score);
    }
    return body;
}

LeaderboardServer::LeaderboardServer(ServerOptions options)
    : options_(std::move(options)), store_(options_.db), limiter_(options_.postsPerMinute) {
    if (options_.cert.empty() || options_.key.empty())
        throw std::runtime_error(
            "the service needs a certificate and a key (--cert/--key or --generate-cert)");
    if (options_.top < 1) throw std::runtime_error("--top must be 1 or more");
    http_ = std::make_unique<httplib::SSLServer>(options_.cert.c_str(), options_.key.c_str());
    if (!http_->is_valid())
        throw std::runtime_error("cannot use the certificate " + options_.cert + " with the key " +
                                 options_.key);
    if (SSL_CTX_set_min_proto_version(http_->ssl_context(), TLS1_2_VERSION) != 1)
        throw std::runtime_error("cannot require TLS 1.2");
    const int threads = options_.threads < 1 ? 1 : options_.threads;
    http_->new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<std::size_t>(threads)); };
    http_->set_payload_max_length(options_.maxBodyBytes);
    // Short idle keep-alive (an idle connection holds a worker), but many requests per connection so
    // that a busy client is not made to repeat the TLS handshake every few requests.
    http_->set_keep_alive_timeout(2);
    http_->set_keep_alive_max_count(1000);
    // Headers and body leave in separate TLS records: without this, Nagle's algorithm holds the body
    // back until the client's delayed ACK, some 40 ms per answer.
    http_->set_tcp_nodelay(true);
    http_->set_read_timeout(5);
    http_->set_write_timeout(5);
    RefreshTable();
    Routes();
}

LeaderboardServer::~LeaderboardServer() {
    Stop();
}

void LeaderboardServer::Log(const std::string& line) {
    if (options_.log) {
        options_.log(line);
        return;
    }
    std::lock_guard lock(logMutex_);
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
}

void LeaderboardServer::RefreshTable() {
    auto body = std::make_shared<const std::string>(FormatTable(store_.Top(options_.top)));
    std::lock_guard lock(tableMutex_);
    table_ = std::move(body);
}

std::shared_ptr<const std::string> LeaderboardServer::Table() {
    std::lock_guard lock(tableMutex_);
    return table_;
}

void LeaderboardServer::Routes() {
    http_->Get("/",
               [this](const httplib::Request&, httplib::Response& res) { res.set_content(*Table(), kText); });

    http_->Post("/", [this](const httplib::Request& req, httplib::Response& res) {
        if (!limiter_.Allow(req.remote_addr))
            return Refuse(
                res, 429,
                "more than " + std::to_string(options_.postsPerMinute) + " posts a minute from this address");
        for (const char* field : {"Id", "Score"}) {
            const std::size_t n = req.get_param_value_count(field);
            if (n == 0) return Refuse(res, 400, std::string("missing the field ") + field);
            if (n > 1)
                return Refuse(res, 400, std::string("the field ") + field + " is given more than once");
        }
        std::string reason;
        const auto name = CheckName(req.get_param_value("Id"), reason);
        if (!name) return Refuse(res, 400, reason);
        const auto score = CheckScore(req.get_param_value("Score"), reason);
        if (!score) return Refuse(res, 400, reason);
        std::optional<std::string> key;
        if (const std::size_t n = req.get_param_value_count("Key"); n > 1) {
            return Refuse(res, 400, "the field Key is given more than once");
        } else if (n == 1 && !(key = CheckKey(req.get_param_value("Key"), reason))) {
            return Refuse(res, 400, reason);
        }
        try {
            std::lock_guard lock(writeMutex_);
            if (store_.Add(*name, *score, key)) RefreshTable();
            if (options_.afterStore) options_.afterStore();
        } catch (const std::exception& e) {
            Log(std::string("store failed: ") + e.what());
            return Refuse(res, 500, "the score could not be stored");
        }
        res.set_content("OK", kText);
    });

    // Statuses that the library sets on its own (413, 404, ...) get a one-line reason as well.
    http_->set_error_handler([this](const httplib::Request&, httplib::Response& res) {
        if (!res.body.empty()) return;
        if (res.status == 413)
            res.set_content("the body is larger than " + std::to_string(options_.maxBodyBytes) + " bytes\n",
                            kText);
        else if (res.status == 404)
            res.set_content("only / is served\n", kText);
        else
            res.set_content("refused with status " + std::to_string(res.status) + "\n", kText);
    });

    http_->set_exception_handler(
        [this](const httplib::Request&, httplib::Response& res, std::exception_ptr ep) {
            std::string what = "unknown error";
            try {
                std::rethrow_exception(ep);
            } catch (const std::exception& e) {
                what = e.what();
            } catch (...) {
            }
            Log("request failed: " + what);
            Refuse(res, 500, "internal error");
        });

    // No names or bodies in the log: only who asked what and how it ended.
    http_->set_logger([this](const httplib::Request& req, const httplib::Response& res) {
        Log(UtcNow() + " " + req.remote_addr + " " + req.method + " " + req.path + " " +
            std::to_string(res.status) + " " + std::to_string(res.body.size()));
    });
}

int LeaderboardServer::Bind() {
    if (options_.port == 0) {
        port_ = http_->bind_to_any_port(options_.bind);
        if (port_ <= 0) throw std::runtime_error("cannot bind " + options_.bind + " on any port");
    } else {
        if (!http_->bind_to_port(options_.bind, options_.port))
            throw std::runtime_error("cannot bind " + options_.bind + ":" + std::to_string(options_.port));
        port_ = options_.port;
    }
    return port_;
}

bool LeaderboardServer::Run() {
    return http_->listen_after_bind();
}

void LeaderboardServer::Start() {
    Bind();
    thread_ = std::thread([this] { Run(); });
    // listen_after_bind marks the server running before it accepts; wait for that, bounded.
    for (int i = 0; i < 5000 && !http_->is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (!http_->is_running()) {
        Stop();
        throw std::runtime_error("the service did not start");
    }
}

void LeaderboardServer::Stop() {
    if (http_) http_->stop();
    if (thread_.joinable()) thread_.join();
}

}  // namespace LeaderboardService
