// The leaderboard body parser against the wire rules. The input is read as lines, in pairs: a nickname
// and a score as a client would post them. Every pair the service accepts is stored as the service
// stores it; the table the service sends of those rows parses back to the same rows, in order. The
// input itself, read as a body, parses or is refused with an error, never worse.
#include <stdexcept>
#include <string>
#include <vector>

#include "ScoreValidation.h"
#include "TopTable.h"
#include "fuzz/FuzzSupport.h"
#include "results/LeaderBoardManager.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text = Fuzz::Text(data, size);
    try {
        Game::LeaderBoardManager::ParseTable(text);
    } catch (const std::runtime_error&) {
    }

    std::vector<std::string> lines;
    for (std::size_t start = 0; start <= text.size();) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    std::vector<LeaderboardService::ScoreRow> rows;
    for (std::size_t i = 0; i + 1 < lines.size(); i += 2) {
        std::string reason;
        const auto name = LeaderboardService::CheckName(lines[i], reason);
        const auto score = LeaderboardService::CheckScore(lines[i + 1], reason);
        if (name && score) rows.push_back({*name, *score, static_cast<std::int64_t>(rows.size())});
    }
    const std::string body = LeaderboardService::FormatTable(rows);
    std::vector<Game::Player> parsed;
    try {
        parsed = Game::LeaderBoardManager::ParseTable(body);
    } catch (const std::runtime_error& e) {
        Fuzz::Check(false, "a table of accepted rows parses");
    }
    Fuzz::Check(parsed.size() == rows.size(), "every accepted row comes back");
    for (std::size_t i = 0; i < rows.size(); ++i)
        Fuzz::Check(parsed[i].Name() == rows[i].name && parsed[i].Score() == rows[i].score,
                    "every accepted row comes back unchanged");
    return 0;
}
