#pragma once
// Counts heap allocations (malloc and everything built on it: operator new, SDL, the libraries) made
// by one thread, the one that called StartCounting. Other threads (audio, the HTTP resolver) are not
// counted: the frame runs on the main thread.
//
// With ARROW_BENCH_ALLOC_SITES=N in the environment, every Nth counted allocation also records its
// call stack, and AllocationSites() names the places that allocate most. Off by default: a backtrace
// per allocation slows the frame down.
#include <cstdint>
#include <string>
#include <vector>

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

// Whether call stacks are being recorded (ARROW_BENCH_ALLOC_SITES set).
bool RecordingSites();

struct AllocationSite {
    std::string where;        // the innermost frames of the game or engine, "f (file:line) < caller < ..."
    std::uint64_t count = 0;  // allocations recorded there, scaled back by the sampling interval
    std::uint64_t bytes = 0;
};

// The recorded stacks grouped by their innermost frames outside the allocator and the standard
// library, most allocations first. Call after StopCounting (it allocates).
std::vector<AllocationSite> AllocationSites(std::size_t most, int callers = 3);

// From now on every counted allocation records its call stack (whatever ARROW_BENCH_ALLOC_SITES says)
// together with the tag last set, so that a run which allocates rarely can say which frame made
// which. A backtrace per allocation is slow: not for runs that are timed.
void RecordEveryAllocation();
void SetTag(std::uint32_t tag);

struct TaggedAllocation {
    std::uint32_t tag = 0;
    std::string function;  // the innermost function of the game or engine, "Engine::World::AddLogLine"
    std::string where;     // the same with its place, as in AllocationSite
};
// The allocations recorded since RecordEveryAllocation, in order. Call after StopCounting.
std::vector<TaggedAllocation> TaggedAllocations();
// Recorded allocations whose stack or tag found no room (then TaggedAllocations misses them).
std::uint64_t UntaggedAllocations();

}  // namespace Bench
