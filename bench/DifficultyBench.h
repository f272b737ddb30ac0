#pragma once
// The battle's difficulty curve: the battle bot over seeded plays at several accuracies and
// reaction times, written as a markdown table (docs/difficulty.md).
#include <string>

namespace Bench {

struct DifficultyOptions {
    int plays = 20;
    double capSeconds = 200;
    int jobs = 6;        // plays run in child processes, this many at a time
    std::string out;     // the markdown file; empty: standard output only
    bool quick = false;  // only the three configurations the tuning aims at
};

void RunDifficultyTable(const DifficultyOptions& o);

}  // namespace Bench
