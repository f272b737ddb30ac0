#pragma once
// The battle's difficulty curve: the battle bot at two accuracies over seeded plays.
#include "BenchTable.h"

namespace Bench {

void AddAutoplayPlays(BenchTable& table, int plays, double capSeconds);

}  // namespace Bench
