#pragma once
// The runner's figures on the designed level flown by the pilot: the physics step, the full frame of
// the runner phase drawn offscreen against the bare SDL loop, and a whole run headless.

namespace Bench {

void PrintRunnerPhysicsStep(int steps);
void PrintRunnerFrame(int frames);
void PrintRunnerWholeRun();

}  // namespace Bench
