#pragma once
// The runner's figures: the physics step of the stage with many static colliders, and the full frame
// of the runner phase drawn offscreen against the bare SDL loop.

namespace Bench {

void PrintRunnerPhysicsStep(int steps);
void PrintRunnerFrame(int frames);

}  // namespace Bench
