#pragma once
// StaticFiles: the browser build of the game, served read-only under one URL prefix (/play/) from a
// folder, beside the leaderboard on the same origin. Only plain files directly under the folder's
// tree are served: no "..", no hidden names, no symbolic links out of it.
#include <optional>
#include <string>

namespace LeaderboardService {

struct StaticFile {
    std::string path;  // on disk
    std::string contentType;
};

class StaticFiles {
  public:
    StaticFiles(std::string folder, std::string prefix, std::string index);

    const std::string& Prefix() const { return prefix_; }
    // Whether `urlPath` is under the prefix (or is the prefix without its slash).
    bool Covers(const std::string& urlPath) const;
    // The file for `urlPath`, or nothing when it is not a file that may be served.
    std::optional<StaticFile> Resolve(const std::string& urlPath) const;

  private:
    std::string folder_;  // canonical, no trailing slash
    std::string prefix_;  // "/play/"
    std::string index_;
};

}  // namespace LeaderboardService
