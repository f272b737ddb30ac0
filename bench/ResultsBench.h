#pragma once
// The end of a play: from the character's death to a fully counted results panel, from a confirmed
// nickname to the service's answer on loopback, and the score outbox's durable write.

namespace Bench {

void PrintResultsTimes(int rounds);

}  // namespace Bench
