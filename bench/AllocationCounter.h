#pragma once
// Counts heap allocations (malloc and everything built on it: operator new, SDL, the libraries) made
// by one thread, the one that called StartCounting. Other threads (audio, the HTTP resolver) are not
// counted: the frame runs on the main thread.
#include <cstdint>

namespace Bench {

struct Allocations {
    std::uint64_t count = 0;
    std::uint64_t bytes = 0;
};

// From now on, allocations of the calling thread are counted.
void StartCounting();
void StopCounting();
// The totals so far (of the counted thread).
Allocations CountedAllocations();

}  // namespace Bench
