#pragma once
// A self-signed certificate for running the service on this machine: valid for "localhost" and
// 127.0.0.1, usable as its own CA by a client that trusts only it.
#include <string>

namespace LeaderboardService {

struct CertFiles {
    std::string cert;  // DIR/cert.pem
    std::string key;   // DIR/key.pem (mode 0600)
    bool created = false;
    bool renewed = false;  // an existing pair had expired or was about to
};

// A certificate closer than this to its end is renewed (ours) or refused (given).
constexpr int kCertMarginDays = 30;

// Creates DIR (mode 0700) and the pair when both files are missing; keeps an existing pair unless
// its certificate has expired or expires within kCertMarginDays, which makes a new pair in its place.
// Throws std::runtime_error when only one of the two exists, the certificate cannot be read, or
// anything fails. `validDays`: the life of a new certificate. A new certificate also names
// `alsoNames` (an IP address or a host name) when given.
CertFiles EnsureSelfSignedCert(const std::string& dir, int validDays = 825,
                               const std::string& alsoNames = {});

// Throws std::runtime_error naming the file when the certificate cannot be read, has expired, or
// expires within kCertMarginDays.
void CheckCertificateDates(const std::string& certPath);

}  // namespace LeaderboardService
