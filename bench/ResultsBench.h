#pragma once
// The end of a play: from the character's death to a fully counted results panel, from a confirmed
// nickname to the service's answer on loopback, and the score outbox's durable write.
#include "BenchTable.h"

namespace Bench {

void AddResultsTimes(BenchTable& table, int rounds);

}  // namespace Bench
