#pragma once
// A self-signed certificate for running the service on this machine: valid for "localhost" and
// 127.0.0.1, usable as its own CA by a client that trusts only it.
#include <string>

namespace LeaderboardService {

struct CertFiles {
    std::string cert;  // DIR/cert.pem
    std::string key;   // DIR/key.pem (mode 0600)
    bool created = false;
};

// Creates DIR (mode 0700) and the pair when both files are missing; keeps an existing pair. Throws
// std::runtime_error when only one of the two exists or anything fails.
CertFiles EnsureSelfSignedCert(const std::string& dir);

}  // namespace LeaderboardService
