#pragma once
// The enemy's defeat: the worst headless frame around an explosion with its effects and loose parts,
// beside an idle battle frame.

namespace Bench {

void PrintEnemyDefeatFrame(int defeats);

}  // namespace Bench
