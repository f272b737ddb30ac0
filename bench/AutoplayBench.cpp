/*
 * Plays seeded headless games from the HitBoss phase with the bot at two accuracies and adds a
 * table row for each. AddAutoplayPlays runs the plays one after another in this process; OnePlay
 * builds a fresh GameHost for each and steps it until the finish panel has shown or the cap runs
 * out. Both accuracies use seeds 1 to plays, so the rows differ only in the bot's setting.
 */
#include "AutoplayBench.h"

#include <algorithm>
#include <cstdio>

#include "app/GameHost.h"
#include "battle/HitManager.h"
#include "results/InFinish.h"
#include "stage/RunDemoV2.h"

namespace Bench {

namespace {

struct Play {
    int defeats = 0;
    double seconds = 0;
    bool ended = false;
};

Play OnePlay(double accuracy, int reactionMs, std::uint64_t seed, double capSeconds) {
    Game::GameOptions o;
    o.headless = true;
    o.seed = seed;
    o.seedGiven = true;
    o.phase = Game::Status::HitBoss;
    o.autoplay = accuracy;
    o.reactionMs = reactionMs;
    Game::GameHost host(o);
    host.world().logEcho = false;
    host.Boot();
    const auto cap = static_cast<std::int64_t>(capSeconds / Game::GameHost::kFrameSeconds);
    Play p;
    while (host.frame() < cap) {
        host.Step();
        // Looked up again after every step, as either object may be absent.
        Game::RunDemoV2* demo = Game::RunDemoV2::runDemo.Get();
        Game::InFinish* finish = demo ? demo->UI_Finish.Get() : nullptr;
        if (finish && finish->WasShown()) {
            p.ended = true;
            p.defeats = finish->Shown().EnemyDefeats;
            break;
        }
    }
    // Without a panel to read, the count comes from the game's running total.
    if (!p.ended) p.defeats = Game::HitManager::EnemyDefeats;
    // Game time, from the frames stepped, not wall time.
    p.seconds = static_cast<double>(host.frame()) * Game::GameHost::kFrameSeconds;
    return p;
}

}  // namespace

void AddAutoplayPlays(BenchTable& table, int plays, double capSeconds) {
    struct Config {
        double accuracy;
        int reactionMs;
    };
    for (const Config c : {Config{1.0, 150}, Config{0.8, 150}}) {
        // The minima start high so that the first play replaces them. plays must be at least 1,
        // since the means divide by it.
        double defeats = 0, seconds = 0, minS = 1e18, maxS = 0;
        int minD = 1 << 30, maxD = 0, ended = 0;
        for (int s = 1; s <= plays; ++s) {
            const Play p = OnePlay(c.accuracy, c.reactionMs, static_cast<std::uint64_t>(s), capSeconds);
            defeats += p.defeats;
            seconds += p.seconds;
            minD = std::min(minD, p.defeats);
            maxD = std::max(maxD, p.defeats);
            minS = std::min(minS, p.seconds);
            maxS = std::max(maxS, p.seconds);
            ended += p.ended;
        }
        table.Add(
            Format(
                "battle bot at accuracy %.1f, %d ms: enemies defeated per play (%d seeded plays, cap %.0f s)",
                c.accuracy, c.reactionMs, plays, capSeconds),
            Format("mean %.2f (%d-%d)", defeats / plays, minD, maxD),
            Format("play length mean %.1f s (%.1f-%.1f); %d/%d ended before the cap", seconds / plays, minS,
                   maxS, ended, plays));
    }
}

}  // namespace Bench
