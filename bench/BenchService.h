#pragma once
// The leaderboard service in the bench's own process, on a loopback port with a fresh self-signed
// certificate and a SQLite file in `dir`, without a post rate limit.
#include <filesystem>
#include <memory>
#include <string>

#include "LeaderboardServer.h"
#include "SelfSignedCert.h"

namespace Bench {

struct BenchService {
    LeaderboardService::CertFiles cert;
    std::unique_ptr<LeaderboardService::LeaderboardServer> server;
    std::string Url() const { return "https://127.0.0.1:" + std::to_string(server->Port()) + "/"; }
};

inline BenchService StartBenchService(const std::filesystem::path& dir) {
    BenchService s;
    s.cert = LeaderboardService::EnsureSelfSignedCert((dir / "ca").string());
    LeaderboardService::ServerOptions so;
    so.port = 0;
    so.db = (dir / "scores.db").string();
    so.cert = s.cert.cert;
    so.key = s.cert.key;
    so.postsPerMinute = 0;
    so.log = [](const std::string&) {};
    s.server = std::make_unique<LeaderboardService::LeaderboardServer>(so);
    s.server->Start();
    return s;
}

}  // namespace Bench
