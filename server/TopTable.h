#pragma once
// TopTable: the best N rows in memory, kept up to date row by row as posts are committed (never
// re-read from the database per insert), and the answer body of GET built at most once per change.
// Thread-safe.
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "ScoreStore.h"

namespace LeaderboardService {

class TopTable {
  public:
    explicit TopTable(int limit) : limit_(limit) {}

    void Reset(const std::vector<ScoreRow>& rows);
    // Adds rows in any order; a row seen before (same id) changes nothing.
    void Merge(const std::vector<ScoreRow>& rows);
    // "name,score,name,score,..." of the current rows; the same object until the rows change.
    std::shared_ptr<const std::string> Body();
    std::uint64_t Version();

  private:
    struct Order {
        bool operator()(const ScoreRow& a, const ScoreRow& b) const {
            return a.score != b.score ? a.score > b.score : a.id < b.id;
        }
    };
    void Trim();

    int limit_;
    std::mutex mutex_;
    std::set<ScoreRow, Order> rows_;
    std::uint64_t version_ = 0;
    std::shared_ptr<const std::string> body_;
};

// The table as the game reads it: fields joined by commas, no header, no trailing comma.
std::string FormatTable(const std::vector<ScoreRow>& rows);

}  // namespace LeaderboardService
