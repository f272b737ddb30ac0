#pragma once
#include <string>

namespace Bench {

struct SoakOptions {
    double minutes = 10;
    double accuracy = 0.9;
    int warmupPlays = 2;  // restarts before the levels are expected to hold
};

// The bot through play after play, headless and offscreen-rendered, against a local leaderboard
// service; prints a line per minute and a last line that says whether the levels stayed flat.
// Returns 0 when they did, 1 when not.
int RunSoak(const SoakOptions& options);

}  // namespace Bench
