#pragma once
// The battle's difficulty curve: the battle bot at two accuracies over seeded plays.

namespace Bench {

void PrintAutoplayPlays(int plays, double capSeconds);

}  // namespace Bench
