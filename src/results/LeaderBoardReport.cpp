/*
 * Builds JSON snapshots of the leaderboard cache, the HTTP records, the results panel, the
 * nickname dialog and the list on screen. Each function reads the live objects when called and
 * keeps nothing between calls. A missing manager, client, panel or list yields null, false or an
 * empty array in its place, so a report can be taken with no stage loaded.
 */
#include "results/LeaderBoardReport.h"

#include <ctime>
#include <nlohmann/json.hpp>

#include "platform/core/GameObject.h"
#include "platform/net/HttpClient.h"
#include "results/InFinish.h"
#include "results/LeaderBoardManager.h"
#include "results/LeaderBoardUI.h"
#include "results/SetNameDialog.h"

namespace Game {

namespace {
std::string LocalTime(LeaderBoardManager::Clock::time_point at) {
    const std::time_t t = LeaderBoardManager::Clock::to_time_t(at);
    std::tm local{};
    localtime_r(&t, &local);
    // The format yields 19 characters for a four-digit year, so 32 bytes leave room for the
    // terminator.
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}
}  // namespace

nlohmann::ordered_json LeaderBoardReport(const Engine::HttpClient* http) {
    nlohmann::ordered_json r;
    // Both keys are set to null before the cache is looked at, so they are present, and in this
    // order, even when nothing was fetched.
    r["rows"] = nullptr;
    r["fetched_at"] = nullptr;
    if (LeaderBoardManager* m = LeaderBoardManager::instance.Get()) {
        const auto& cache = m->PlayerDatas();
        // An empty table that was fetched passes this test and reports [], which keeps it apart
        // from null for no fetch.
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

nlohmann::ordered_json ResultsReport(const InFinish* finish) {
    nlohmann::ordered_json r;
    const bool shown = finish && finish->WasShown();
    // Until the panel has been shown, the counters come from a default FinishData and not from the
    // panel.
    const FinishData d = shown ? finish->Shown() : FinishData{};
    r["shown"] = shown;
    // A default-constructed json value is null, so a panel not yet shown can't be mistaken for one
    // shown at frame 0.
    r["shownAtFrame"] = shown ? nlohmann::ordered_json(finish->ShownAtFrame()) : nlohmann::ordered_json();
    r["EnemyDefeats"] = d.EnemyDefeats;
    r["highestCombo"] = d.highestCombo;
    r["totalScore"] = d.totalScore;
    auto labels = nlohmann::ordered_json::array();
    if (finish)
        for (const Engine::Ref<Engine::Text>* label :
             {&finish->numberOfDefeats, &finish->highestCombo, &finish->totalScore})
            labels.push_back(*label ? (*label)->text() : std::string());
    r["labels"] = labels;
    r["place"] =
        finish && finish->Place() ? nlohmann::ordered_json(*finish->Place()) : nlohmann::ordered_json();
    r["posted"] = finish && finish->Posted();
    return r;
}

nlohmann::ordered_json NameDialogReport(const InFinish* finish) {
    SetNameDialog* dialog = finish ? finish->nameDialog.Get() : nullptr;
    return {{"shown", dialog && dialog->gameObject().activeInHierarchy()}};
}

nlohmann::ordered_json LeaderboardListReport(const InFinish* finish) {
    LeaderBoardUI* list = finish ? finish->leaderBoardUI.Get() : nullptr;
    auto rows = nlohmann::ordered_json::array();
    if (list && list->leaderItemParent)
        for (Engine::Transform* row : list->leaderItemParent->Children()) {
            // Reopening the list requests destruction of its old rows, which may still be among
            // the children; counting them would mix old rows with new ones.
            if (row->gameObject().IsDestroyRequested()) continue;
            if (LeaderItem* item = row->gameObject().GetComponent<LeaderItem>())
                rows.push_back({item->Rank(), item->nameText->text(), std::stoi(item->scoreText->text())});
        }
    return {{"shown", list && list->gameObject().activeInHierarchy()}, {"rows", rows}};
}

}  // namespace Game
