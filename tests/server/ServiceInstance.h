#pragma once
// The shipped service on a loopback port with a fresh self-signed certificate, and an HTTPS client
// that trusts only it.
#include <httplib.h>

#include <memory>
#include <string>

#include "LeaderboardServer.h"
#include "SelfSignedCert.h"
#include "net/NetTestSupport.h"

namespace ServerTest {

class Service {
  public:
    // The SQLite file scores.db in `dir`.
    Service(const NetTest::TempFolder& dir, int top = 50, int postsPerMinute = 0)
        : Service(dir, dir / "scores.db", top, postsPerMinute) {}
    // `db`: a SQLite file or a postgresql:// address; `playDir`: the browser build served under /play/.
    Service(const NetTest::TempFolder& dir, const std::string& db, int top = 50, int postsPerMinute = 0,
            const std::string& playDir = {}) {
        cert_ = LeaderboardService::EnsureSelfSignedCert(dir / "certs");
        LeaderboardService::ServerOptions o;
        o.port = 0;
        o.db = db;
        o.cert = cert_.cert;
        o.key = cert_.key;
        o.top = top;
        o.postsPerMinute = postsPerMinute;
        o.playDir = playDir;
        o.log = [](const std::string&) {};
        server_ = std::make_unique<LeaderboardService::LeaderboardServer>(o);
        server_->Start();
    }
    std::unique_ptr<httplib::SSLClient> Client() const {
        auto c = std::make_unique<httplib::SSLClient>("127.0.0.1", server_->Port());
        c->set_ca_cert_path(cert_.cert.c_str());
        c->enable_server_certificate_verification(true);
        return c;
    }
    std::string Table() const {
        auto res = Client()->Get("/");
        return res && res->status == 200 ? res->body : "<no answer>";
    }
    int Post(const httplib::Params& form, std::string* reply = nullptr) const {
        auto res = Client()->Post("/", form);
        if (!res) return -1;
        if (reply) *reply = res->body;
        return res->status;
    }
    int Post(const std::string& id, const std::string& score, std::string* reply = nullptr) const {
        return Post(httplib::Params{{"Id", id}, {"Score", score}}, reply);
    }
    // With an idempotency key when `key` is not empty.
    int Post(const std::string& id, int score, const std::string& key = "") const {
        httplib::Params form{{"Id", id}, {"Score", std::to_string(score)}};
        if (!key.empty()) form.emplace("Key", key);
        return Post(form);
    }
    LeaderboardService::LeaderboardServer& server() { return *server_; }

  private:
    LeaderboardService::CertFiles cert_;
    std::unique_ptr<LeaderboardService::LeaderboardServer> server_;
};

}  // namespace ServerTest
