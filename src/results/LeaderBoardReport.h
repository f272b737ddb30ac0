#pragma once
#include <nlohmann/json_fwd.hpp>

namespace Engine {
class HttpClient;
}

namespace Game {

// The report's "leaderboard" key: the cached rows (or null), when they were fetched (local time, or
// null) and every request of the run with its outcome.
nlohmann::ordered_json LeaderBoardReport(const Engine::HttpClient* http);

}  // namespace Game
