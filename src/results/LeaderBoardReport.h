#pragma once
#include <nlohmann/json_fwd.hpp>

namespace Engine {
class HttpClient;
}

namespace Game {

class InFinish;

// The report's "leaderboard" key: the cached rows (or null), when they were fetched (local time, or
// null) and every request of the run with its outcome.
nlohmann::ordered_json LeaderBoardReport(const Engine::HttpClient* http);

// The report's "results": whether the results panel was shown (and at which frame), the handed-over
// counters, the labels as they read now, the place ranked (or null) and whether the score was posted.
nlohmann::ordered_json ResultsReport(const InFinish* finish);
// `finish` is the stage's results panel (null when no stage is loaded).
// "nameDialog": {"shown"}; "leaderboardList": {"shown", "rows": [[rank, name, score], ...]}.
nlohmann::ordered_json NameDialogReport(const InFinish* finish);
nlohmann::ordered_json LeaderboardListReport(const InFinish* finish);

}  // namespace Game
