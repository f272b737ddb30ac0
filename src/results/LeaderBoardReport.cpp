#include "results/LeaderBoardReport.h"

#include <ctime>
#include <nlohmann/json.hpp>

#include "platform/net/HttpClient.h"
#include "results/LeaderBoardManager.h"

namespace Game {

namespace {
std::string LocalTime(LeaderBoardManager::Clock::time_point at) {
    const std::time_t t = LeaderBoardManager::Clock::to_time_t(at);
    std::tm local{};
    localtime_r(&t, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}
}  // namespace

nlohmann::ordered_json LeaderBoardReport(const Engine::HttpClient* http) {
    nlohmann::ordered_json r;
    r["rows"] = nullptr;
    r["fetched_at"] = nullptr;
    if (LeaderBoardManager* m = LeaderBoardManager::instance.Get()) {
        const auto& cache = m->PlayerDatas();
        if (cache.second) {
            auto rows = nlohmann::ordered_json::array();
            for (const Player& p : *cache.second)
                rows.push_back({p.Name(), p.Score()});
            r["rows"] = rows;
            r["fetched_at"] = LocalTime(cache.first);
        }
    }
    auto requests = nlohmann::ordered_json::array();
    if (http)
        for (const Engine::HttpRecord& rec : http->Records())
            requests.push_back({{"method", rec.method},
                                {"ok", rec.ok},
                                {"error", rec.done ? rec.error : std::string("still in flight")}});
    r["requests"] = requests;
    return r;
}

}  // namespace Game
