#include "results/InFinish.h"

namespace Game {

// The count-up, the leaderboard and the restart arrive with the results screen; for now the panel
// keeps the counters it was handed.
void InFinish::Activity(const FinishData& finishData) { data_ = finishData; }

}  // namespace Game
