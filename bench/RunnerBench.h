#pragma once
// The runner's figures: the physics step of the stage with many static colliders, and the full frame
// of the runner phase drawn offscreen against the bare SDL loop.
#include "BenchTable.h"

namespace Bench {

void AddRunnerPhysicsStep(BenchTable& table, int steps);
void AddRunnerFrame(BenchTable& table, int frames);

}  // namespace Bench
