/*
 * Times the end of a play and the outbox behind it, and adds four rows to the table. Each round
 * boots a fresh headless host against a local leaderboard service, forces a death, steps until the
 * panel shows the full score, then confirms a nickname and waits for the post to finish. The rows
 * hold medians over the rounds. A second part times the outbox on its own, in separate folders
 * below the same temporary one.
 */
#include "ResultsBench.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchService.h"
#include "LeaderboardServer.h"
#include "app/GameHost.h"
#include "battle/HitManager.h"
#include "platform/core/Time.h"
#include "platform/net/HttpClient.h"
#include "platform/render/InputField.h"
#include "platform/render/UiEventSystem.h"
#include "results/InFinish.h"
#include "results/ScoreOutbox.h"
#include "runner/RunPlayer.h"
#include "stage/RunDemoV2.h"

namespace Bench {

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

double Ms(Clock::time_point from) {
    return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
}

// Sorts its own copy, so the caller's order is kept, and takes the upper middle: four values give
// index 2. An empty list gives 0.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

struct Round {
    double deathToCountedScaled = 0, deathToCountedVirtual = 0, deathToCountedWallMs = 0, confirmTo200Ms = 0;
};

Round OneRound(const std::string& url, const std::string& ca, const std::string& prefs) {
    Game::GameOptions o;
    o.headless = true;
    o.seed = 1;
    o.phase = Game::Status::HitBoss;
    o.leaderboardUrl = url;
    o.http.caFile = ca;
    o.prefsDir = prefs;
    Game::GameHost host(o);
    host.world().logEcho = false;
    host.Boot();
    for (int i = 0; i < 10; ++i)
        host.Step();
    // The death as the battle has it: the character dead, the slow motion, the hand-over.
    Game::HitManager::TotlaScore = 4321;
    Game::HitManager::MostHightCombo = 12;
    Game::HitManager::EnemyDefeats = 3;
    Game::HitManager::hitManager->PlayerDead();
    // Both clocks are read before the first step after the death. Slow motion stretches the scaled
    // clock against the unscaled one, so each gets its own figure.
    const double scaled0 = Engine::Time::State().time, virtual0 = Engine::Time::State().unscaledTime;
    const auto wall0 = Clock::now();
    Game::InFinish* finish = Game::RunDemoV2::runDemo->UI_Finish.Get();
    // The literal must match the score set above, digits and label alike: it is the only way out
    // of this loop.
    while (!(finish->WasShown() && finish->totalScore->text() == "總分數 : 4321"))
        host.Step();
    Round r;
    r.deathToCountedScaled = Engine::Time::State().time - scaled0;
    r.deathToCountedVirtual = Engine::Time::State().unscaledTime - virtual0;
    r.deathToCountedWallMs = Ms(wall0);
    // The dialog is open (no nickname stored): type, confirm, wait for the answer.
    host.world().Get<Engine::Input>().QueueText("Bench");
    host.Step();
    // The count before the click tells the new request from older ones. The wait first needs the
    // list to grow and only then looks at its last record, so back() is not called on an empty
    // list.
    const std::size_t before = Engine::HttpClient::Current().Records().size();
    const auto confirm0 = Clock::now();
    Engine::UiEventSystem::Click("confirmButton");
    while (Engine::HttpClient::Current().Records().size() == before ||
           !Engine::HttpClient::Current().Records().back().done)
        host.Step();
    r.confirmTo200Ms = Ms(confirm0);
    if (!Engine::HttpClient::Current().Records().back().ok)
        std::fprintf(stderr, "results bench: the post failed\n");
    return r;
}

}  // namespace

void AddResultsTimes(BenchTable& table, int rounds) {
    // The process id keeps two benches running at once out of each other's folders.
    const fs::path dir = fs::temp_directory_path() / ("arrow-results-bench-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    BenchService local = StartBenchService(dir);
    const LeaderboardService::CertFiles& cert = local.cert;
    LeaderboardService::LeaderboardServer& service = *local.server;
    const std::string url = local.Url();

    std::vector<double> scaled, virt, wall, post;
    for (int i = 0; i < rounds; ++i) {
        // A preferences folder per round: a nickname stored by an earlier round would keep the
        // dialog from opening.
        const std::string prefs = (dir / ("prefs" + std::to_string(i))).string();
        const Round r = OneRound(url, cert.cert, prefs);
        scaled.push_back(r.deathToCountedScaled);
        virt.push_back(r.deathToCountedVirtual);
        wall.push_back(r.deathToCountedWallMs);
        post.push_back(r.confirmTo200Ms);
    }
    table.Add(
        "death to results fully counted (headless)", Format("%.2f s scaled", Median(scaled)),
        Format("%.2f s unscaled (virtual), %.0f ms wall, median of %d", Median(virt), Median(wall), rounds));
    table.Add("confirmed nickname to the service's 200 on loopback", Format("%.1f ms median", Median(post)),
              "TLS, durable commit");

    // The outbox's durable write (temp file, fsync, rename, fsync of the folder) with 1 and 20 entries.
    for (const int entries : {1, 20}) {
        const fs::path folder = dir / ("outbox" + std::to_string(entries));
        fs::create_directories(folder);
        Game::ScoreOutbox outbox(folder.string(), "");
        std::vector<double> writes;
        for (int i = 0; i < 40; ++i) {
            // Posting to no address writes first, then fails at once (and is kept): the write is what is
            // timed.
            const auto t0 = Clock::now();
            // The post is expected to throw here, and the exception is dropped because the time is
            // wanted either way.
            try {
                outbox.Post("", "bench", i);
            } catch (...) {
            }
            // The loop ends once the outbox holds more than the wanted number. If each post is
            // kept, 1 stops after the second write and 20 after the twenty-first, so 40 is just an
            // upper bound.
            writes.push_back(Ms(t0));
            if (static_cast<int>(outbox.Entries().size()) > entries) break;
        }
        table.Add(Format("score outbox durable write, up to %d entries", entries),
                  Format("%.2f ms median", Median(writes)), "temp file, fsync, rename, folder fsync");
    }
    // Stopped before the folder it was started on is deleted.
    service.Stop();
    fs::remove_all(dir);
}

}  // namespace Bench
