#pragma once
// The enemy's defeat: the worst headless frame around an explosion with its effects and loose parts,
// beside an idle battle frame.
#include "BenchTable.h"

namespace Bench {

void AddEnemyDefeatFrame(BenchTable& table, int defeats);

}  // namespace Bench
