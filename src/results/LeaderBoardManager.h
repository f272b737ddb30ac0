#pragma once
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "frame/SingleManager.h"
#include "platform/core/StaticReset.h"
#include "platform/task/Task.h"
#include "results/Player.h"

namespace Game {

// The game's client of the online leaderboard: fetches the table (and keeps the last one fetched),
// ranks a score against it, posts a score, and keeps the nickname in the preferences.
class LeaderBoardManager : public SingleManager<LeaderBoardManager> {
    AR_COMPONENT(LeaderBoardManager)
  public:
    using Clock = std::chrono::system_clock;
    // When the last successful fetch completed, and its rows in the order received. Until then the
    // minimum time and no list.
    using PlayerTable = std::pair<Clock::time_point, std::optional<std::vector<Player>>>;

    static constexpr const char* NAMEKEY = "palyerName";
    // The endpoint from the game's settings (--leaderboard URL or the settings file); a new manager
    // takes it as its `uri`.
    static inline std::string configuredUri;
    static inline Engine::StaticReset resetUri{Engine::ResetScope::Process, [] { configuredUri.clear(); }};

    LeaderBoardManager() : uri(configuredUri) {}

    std::string uri;

    const PlayerTable& PlayerDatas() const { return playerDatas; }

    // GET on `uri`; completes with the rows (replacing the cache) or fails leaving the cache as it was.
    Engine::Task<std::vector<Player>> GetData();
    // POST of "Id", "Score" and the score's "Key" on `uri`, through the score outbox; returns at once.
    // On success the outcome and the body go to the log; a failure goes to the log, and the outbox
    // tries again.
    void PostData(const std::string& _name, std::int32_t score);
    // The 1-based place `score` would take in the cached table, behind equal scores. Throws when no
    // table has been fetched.
    std::int32_t CheckIfScoreIsInLeaderboard(std::int32_t score) const;
    bool CheckNameIfSet(std::string& playerName) const;
    void SetLeaderBoardName(const std::string& _name);

    // The wire format of the table: "name,score,name,score,...". Throws std::runtime_error naming the
    // fault when the body is not such a table.
    static std::vector<Player> ParseTable(const std::string& body);

  protected:
    void Start() override;

  private:
    PlayerTable playerDatas{Clock::time_point::min(), std::nullopt};
};

}  // namespace Game
