/*
 * Boots a headless battle with a fixed seed, takes the median of 600 idle frames as the baseline,
 * then strikes enemy after enemy and keeps the slowest of the 60 frames that follow each blow.
 * Both figures and their ratio go into one table row. The hit manager and its enemy are looked up
 * afresh on each try, because a defeat can change which enemy is current.
 */
#include "EnemyBench.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "app/GameHost.h"
#include "battle/HitManager.h"
#include "enemies/SpawnEnemyManager.h"

namespace Bench {

namespace {

using Clock = std::chrono::steady_clock;

double StepMs(Game::GameHost& host) {
    const auto t0 = Clock::now();
    host.Step();
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

}  // namespace

void AddEnemyDefeatFrame(BenchTable& table, int defeats) {
    Game::GameOptions o;
    o.headless = true;
    o.seed = 1;
    o.phase = Game::Status::HitBoss;
    Game::GameHost host(o);
    host.world().logEcho = false;
    host.Boot();
    for (int i = 0; i < 30; ++i)
        host.Step();

    std::vector<double> idle;
    for (int i = 0; i < 600; ++i)
        idle.push_back(StepMs(host));
    std::sort(idle.begin(), idle.end());
    const double idleMs = idle[idle.size() / 2];

    double worst = 0;
    int measured = 0;
    // The cap of 20 tries per wanted defeat ends the loop when the measured kind is rare: 5
    // defeats allow 100 tries, and the row then reports the smaller count.
    for (int tries = 0; measured < defeats && tries < defeats * 20; ++tries) {
        Game::HitManager& hm = *Game::HitManager::hitManager;
        Game::Enemy& e = *hm.enemy;
        // Only the kind with 8 loose parts is measured; the others are cleared out of the way.
        const bool counts = e.rigs.size() == 8;
        e.Hp = 1;
        hm.Atk1();  // the bullet lands, and the defeat runs, inside a frame
        double frameWorst = 0;
        for (int i = 0; i < 60; ++i)
            frameWorst = std::max(frameWorst, StepMs(host));
        if (counts) {
            worst = std::max(worst, frameWorst);
            ++measured;
        }
    }
    table.Add(
        "enemy defeat (explosion, effects, 8 loose parts), headless",
        Format("worst frame %.3f ms over %d defeats", worst, measured),
        Format("idle battle frame %.3f ms (median); ratio %.1f", idleMs, idleMs > 0 ? worst / idleMs : 0.0));
}

}  // namespace Bench
