#pragma once
// StaticFiles: the browser build of the game, served read-only under one URL prefix (/play/) from a
// folder, beside the leaderboard on the same origin. Only plain files directly under the folder's
// tree are served: no "..", no hidden names, no symbolic links out of it.
// A file may have pre-compressed siblings made at build time (NAME.br, NAME.gz): one of them is
// served instead when the request accepts its encoding and it is not older than the file itself.
#include <optional>
#include <string>

namespace LeaderboardService {

struct StaticFile {
    std::string path;          // on disk: the plain file or the compressed variant chosen
    std::string contentType;   // of the plain file
    std::string encoding;      // "br", "gzip", or empty for the plain file
    bool hasVariants = false;  // the answer depends on Accept-Encoding (for Vary)
};

// Whether an Accept-Encoding header value allows `coding` ("gzip", "br"): named, or covered by
// "*", with a q-value above zero. A missing header (nullptr) allows none.
bool AcceptsEncoding(const char* acceptEncoding, const std::string& coding);

class StaticFiles {
  public:
    StaticFiles(std::string folder, std::string prefix, std::string index);

    const std::string& Prefix() const { return prefix_; }
    // Whether `urlPath` is under the prefix (or is the prefix without its slash).
    bool Covers(const std::string& urlPath) const;
    // The file for `urlPath`, or nothing when it is not a file that may be served; compressed when
    // `acceptEncoding` (the request's header, or nullptr) allows a variant that exists.
    std::optional<StaticFile> Resolve(const std::string& urlPath, const char* acceptEncoding = nullptr) const;

  private:
    std::string folder_;  // canonical, no trailing slash
    std::string prefix_;  // "/play/"
    std::string index_;
};

}  // namespace LeaderboardService
