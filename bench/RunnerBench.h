#pragma once
// The runner's figures on the designed level flown by the pilot: the physics step, the full frame of
// the runner phase drawn offscreen against the bare SDL loop, and a whole run headless.
#include "BenchTable.h"

namespace Bench {

void AddRunnerPhysicsStep(BenchTable& table, int steps);
void AddRunnerFrame(BenchTable& table, int frames);
void AddRunnerWholeRun(BenchTable& table);

}  // namespace Bench
