#include "results/LeaderBoardManager.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "platform/core/Log.h"
#include "platform/net/HttpClient.h"
#include "platform/storage/Preferences.h"
#include "results/ScoreOutbox.h"

namespace Game {

namespace {

bool IsWhite(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// A score field: base-10 32-bit signed, white space around the digits and one leading sign allowed.
std::optional<std::int32_t> ParseScore(const std::string& field) {
    std::size_t b = 0, e = field.size();
    while (b < e && IsWhite(field[b]))
        ++b;
    while (e > b && IsWhite(field[e - 1]))
        --e;
    bool negative = false;
    if (b < e && (field[b] == '+' || field[b] == '-')) negative = field[b++] == '-';
    if (b == e) return std::nullopt;
    std::int64_t value = 0;
    for (std::size_t i = b; i < e; ++i) {
        if (field[i] < '0' || field[i] > '9') return std::nullopt;
        value = value * 10 + (field[i] - '0');
        if (value > std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1) return std::nullopt;
    }
    if (negative) value = -value;
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}

}  // namespace

std::vector<Player> LeaderBoardManager::ParseTable(const std::string& body) {
    // A table with no rows travels as an empty body. It is read as such, since otherwise a new
    // leaderboard could never be ranked against, and so never receive its first score.
    if (body.empty()) return {};
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = body.find(',', start);
        fields.push_back(body.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    if (fields.size() % 2 != 0)
        throw std::runtime_error("leaderboard: the table has an odd number of fields (" +
                                 std::to_string(fields.size()) + ")");
    std::vector<Player> rows;
    rows.reserve(fields.size() / 2);
    for (std::size_t i = 0; i < fields.size(); i += 2) {
        const auto score = ParseScore(fields[i + 1]);
        if (!score)
            throw std::runtime_error("leaderboard: field " + std::to_string(i + 1) +
                                     " of the table is not a 32-bit integer score");
        rows.emplace_back(fields[i], *score);
    }
    return rows;
}

void LeaderBoardManager::Start() {
    // Not awaited: a failure reaches the log as the task's unobserved failure, and the cache stays empty.
    GetData().Forget();
}

Engine::Task<std::vector<Player>> LeaderBoardManager::GetData() {
    // The operation is held in the frame: if this service is destroyed meanwhile, the task is dropped
    // and the request is aborted and released with it.
    Engine::HttpOperation request = Engine::HttpClient::Current().Get(uri);
    const Engine::HttpResponse response = co_await request;
    if (!response.ok) throw std::runtime_error("leaderboard: the fetch failed: " + response.error);
    std::vector<Player> rows = ParseTable(response.Text());
    playerDatas = PlayerTable{Clock::now(), rows};
    co_return rows;
}

void LeaderBoardManager::PostData(const std::string& _name, std::int32_t score) {
    // Through the outbox, which belongs to no scene: a restart that unloads the stage never aborts a
    // score on its way, and a score the service has not taken yet is kept on disk and sent again. A
    // score that cannot even be written down reaches the log, as a failed post does.
    try {
        ScoreOutbox::Current().Post(uri, _name, score);
    } catch (const std::exception& e) {
        Engine::Log::Error(std::string("leaderboard: the post failed: ") + e.what());
    }
}

std::int32_t LeaderBoardManager::CheckIfScoreIsInLeaderboard(std::int32_t score) const {
    if (!playerDatas.second) throw std::logic_error("leaderboard: no table has been fetched yet");
    std::vector<Player> rows = *playerDatas.second;
    rows.emplace_back("Temp", score);
    std::stable_sort(rows.begin(), rows.end(),
                     [](const Player& a, const Player& b) { return a.Score() > b.Score(); });
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].Name() == "Temp" && rows[i].Score() == score) return static_cast<std::int32_t>(i + 1);
    throw std::logic_error("leaderboard: the ranked score went missing");  // unreachable: it was appended
}

bool LeaderBoardManager::CheckNameIfSet(std::string& playerName) const {
    playerName.clear();
    Engine::Preferences& prefs = Engine::Preferences::Current();
    if (!prefs.HasKey(NAMEKEY)) return false;
    playerName = prefs.GetString(NAMEKEY);
    return true;
}

void LeaderBoardManager::SetLeaderBoardName(const std::string& _name) {
    Engine::Preferences::Current().SetString(NAMEKEY, _name);
}

}  // namespace Game
