/*
 * Replaces the C allocation functions so that calls made by one chosen thread are tallied, and
 * optionally their call stacks kept, before the request goes on to glibc. Each allocating wrapper
 * passes its size to Note, which adds to the totals and hands sampled calls to Record; Record
 * files the stack in a fixed hash table and, when tagging, appends an event pointing at its slot.
 * Reporting happens afterwards: the stored addresses are turned into source frames by addr2line,
 * allocator and library frames are dropped, and the rest is joined into text. Recording setup must
 * precede the allocations of interest, and reports belong after StopCounting because they allocate
 * heavily themselves.
 */
#include "AllocationCounter.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>

// The bench binary replaces malloc and friends with counting wrappers around glibc's own.
extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
void __libc_free(void*);
}

namespace {
// Atomic because Note reads it on whichever thread allocates; the plain counters below are touched
// only by the thread that passes Note's check.
std::atomic<bool> g_on{false};
pthread_t g_thread;
std::uint64_t g_count = 0, g_bytes = 0;

// Call stacks, kept in static storage: recording one must not allocate.
constexpr int kDepth = 28;
struct Stack {
    std::uint64_t hash = 0;
    std::uint64_t count = 0, bytes = 0;
    int depth = 0;
    void* frames[kDepth];
};
// Must stay a power of two: kStacks - 1 serves as the mask that wraps slot numbers.
constexpr std::size_t kStacks = 1 << 13;
Stack g_stacks[kStacks];
std::uint64_t g_every = 0;  // 0: no recording
std::uint64_t g_lostStacks = 0;
bool g_inside = false;  // backtrace itself may allocate

// With RecordEveryAllocation: each recorded allocation's stack slot and the tag it was made under.
struct Event {
    std::uint32_t tag = 0;
    std::uint32_t slot = 0;
};
constexpr std::size_t kEvents = 1 << 16;
Event g_events[kEvents];
std::size_t g_eventCount = 0;
std::uint64_t g_lostEvents = 0;
bool g_tagging = false;
std::uint32_t g_tag = 0;

// Files the current stack under its hash. Up to 30 frames are captured and the first 2 dropped, so
// at most kDepth (28) are stored. Stacks with equal hashes share a slot without their frames being
// compared.
void Record(std::size_t bytes) {
    g_inside = true;
    void* frames[kDepth + 2];
    const int n = backtrace(frames, kDepth + 2);
    // frames[0] is Record, frames[1] Note's caller (malloc and friends).
    const int skip = std::min(n, 2);
    std::uint64_t hash = 1469598103934665603ull;
    for (int i = skip; i < n; ++i)
        hash = (hash ^ reinterpret_cast<std::uintptr_t>(frames[i])) * 1099511628211ull;
    // Forces the hash to be nonzero, since a hash of 0 marks a free slot.
    hash |= 1;
    for (std::size_t probe = 0; probe < kStacks; ++probe) {
        // Linear probing that wraps at the end: from slot 8191 the next probe is (8191 + 1) & 8191
        // = 0. Slots are never freed, so meeting a free one proves the stack isn't in the table
        // yet.
        Stack& s = g_stacks[(hash + probe) & (kStacks - 1)];
        if (s.hash == 0) {
            s.hash = hash;
            s.depth = n - skip;
            std::memcpy(s.frames, frames + skip, sizeof(void*) * static_cast<std::size_t>(s.depth));
        }
        if (s.hash == hash) {
            ++s.count;
            s.bytes += bytes;
            if (g_tagging) {
                if (g_eventCount < kEvents)
                    g_events[g_eventCount++] = {g_tag,
                                                static_cast<std::uint32_t>((hash + probe) & (kStacks - 1))};
                else
                    ++g_lostEvents;
            }
            g_inside = false;
            return;
        }
    }
    ++g_lostStacks;
    if (g_tagging) ++g_lostEvents;
    g_inside = false;
}

// Allocations made inside Record still add to the totals, but g_inside stops them from recording
// again, which would recurse. With g_every = 100, the 100th, 200th, ... counted allocations are
// recorded.
inline void Note(std::size_t bytes) {
    if (g_on.load(std::memory_order_relaxed) && pthread_equal(pthread_self(), g_thread)) {
        ++g_count;
        g_bytes += bytes;
        if (g_every && !g_inside && g_count % g_every == 0) Record(bytes);
    }
}

// One source frame of a return address (inlined calls give several).
struct Frame {
    std::string function, place;
};

// addr2line over every address of one module at once; the chains of inlined frames come innermost first.
std::map<void*, std::vector<Frame>> Symbolise(const std::vector<void*>& addresses) {
    std::map<std::string, std::vector<std::pair<void*, std::uintptr_t>>> byModule;
    // Gets an entry for each address before addr2line runs, so a module without line information
    // keeps its fallback name and later lookups with at() succeed.
    std::map<void*, std::vector<Frame>> out;
    for (void* a : addresses) {
        Dl_info info{};
        if (!dladdr(a, &info) || !info.dli_fname) {
            out[a] = {{"??", ""}};
            continue;
        }
        const std::string module = *info.dli_fname ? info.dli_fname : "/proc/self/exe";
        // A return address points just past the call, which may already belong to the next source
        // line; stepping back one byte lands inside the call instruction. Subtracting the load
        // base makes it relative to the module.
        const auto offset =
            reinterpret_cast<std::uintptr_t>(a) - 1 - reinterpret_cast<std::uintptr_t>(info.dli_fbase);
        byModule[module].push_back({a, offset});
        if (info.dli_sname) {  // the dynamic symbol, in case the module has no line tables
            int status = 0;
            std::unique_ptr<char, void (*)(void*)> name(
                abi::__cxa_demangle(info.dli_sname, nullptr, nullptr, &status), std::free);
            out[a] = {{status == 0 ? name.get() : info.dli_sname, ""}};
        } else {
            out[a] = {{"??", ""}};
        }
    }
    for (const auto& [module, list] : byModule) {
        std::string command = "addr2line -a -f -C -i -e '" + module + "'";
        for (const auto& [address, offset] : list) {
            char hex[32];
            std::snprintf(hex, sizeof hex, " 0x%zx", static_cast<std::size_t>(offset));
            command += hex;
        }
        std::FILE* pipe = popen(command.c_str(), "r");
        if (!pipe) continue;
        char line[4096];
        int index = -1;
        std::vector<Frame> frames;
        auto flush = [&] {
            if (index >= 0 && index < static_cast<int>(list.size()) && !frames.empty() &&
                frames[0].function != "??")
                out[list[static_cast<std::size_t>(index)].first] = frames;
            frames.clear();
        };
        while (std::fgets(line, sizeof line, pipe)) {
            std::string s(line);
            while (!s.empty() && (s.back() == '\n' || s.back() == '\r'))
                s.pop_back();
            if (s.rfind("0x", 0) == 0) {
                flush();
                ++index;
                continue;
            }
            // Lines after an address alternate between function and place. The lines f, a.cpp:3,
            // g, b.cpp:9 become {f, a.cpp:3} and {g, b.cpp:9}: a frame with an empty place is
            // still waiting for its second line.
            if (frames.empty() || !frames.back().place.empty())
                frames.push_back({s, ""});
            else
                frames.back().place = s;
        }
        flush();
        pclose(pipe);
    }
    return out;
}

// Frames of the allocator and the standard library say how, not where.
bool Machinery(const Frame& f) {
    static const char* const prefixes[] = {
        "operator new",  "malloc",   "calloc", "realloc",     "posix_memalign",
        "aligned_alloc", "memalign", "std::",  "__gnu_cxx::", "void std::",
        "__libc",        "_dl",      "??"};
    for (const char* p : prefixes)
        if (f.function.rfind(p, 0) == 0) return true;
    return f.place.find("/usr/include/") != std::string::npos;
}

// The function's name without its template arguments and parameters.
std::string Bare(const std::string& name) {
    std::string out;
    int depth = 0;
    for (char c : name) {
        if (c == '<' || c == '(') ++depth;
        if (depth == 0) out += c;
        if ((c == '>' || c == ')') && depth > 0) --depth;
    }
    if (const auto space = out.rfind(' '); space != std::string::npos) out = out.substr(space + 1);
    return out;
}

// Shortens the place as well: "/w/src/a.cpp:5 (discriminator 2)" becomes "src/a.cpp:5".
std::string Short(const Frame& f) {
    const std::string fn = Bare(f.function);
    std::string place = f.place;
    if (const auto src = place.find("/src/"); src != std::string::npos) place = place.substr(src + 1);
    if (const auto disc = place.find(" (discriminator"); disc != std::string::npos) place.resize(disc);
    return place.empty() ? fn : fn + " (" + place + ")";
}
using Symbols = std::map<void*, std::vector<Frame>>;

Symbols SymbolsOf(const std::vector<const Stack*>& stacks) {
    std::vector<void*> addresses;
    for (const Stack* s : stacks)
        addresses.insert(addresses.end(), s->frames, s->frames + s->depth);
    // Stacks share many outer frames, so duplicates are removed to look up each address once and
    // keep the addr2line command shorter.
    std::sort(addresses.begin(), addresses.end());
    addresses.erase(std::unique(addresses.begin(), addresses.end()), addresses.end());
    return Symbolise(addresses);
}

// The stack's innermost frames outside the allocator and the standard library, innermost first.
std::vector<const Frame*> OwnFrames(const Stack& s, const Symbols& symbols, int most) {
    // These point into symbols, which must outlive the result. An inlined frame counts towards the
    // limit like a real one.
    std::vector<const Frame*> out;
    for (int i = 0; i < s.depth && static_cast<int>(out.size()) < most; ++i)
        for (const Frame& f : symbols.at(s.frames[i])) {
            if (static_cast<int>(out.size()) >= most) break;
            if (!Machinery(f)) out.push_back(&f);
        }
    return out;
}

std::string Where(const std::vector<const Frame*>& frames) {
    std::string where;
    for (const Frame* f : frames)
        where += (where.empty() ? "" : " < ") + Short(*f);
    return where;
}
}  // namespace

extern "C" {
void* malloc(std::size_t n) {
    Note(n);
    return __libc_malloc(n);
}
void* calloc(std::size_t n, std::size_t size) {
    // Counts the whole array as one allocation.
    Note(n * size);
    return __libc_calloc(n, size);
}
void* realloc(void* p, std::size_t n) {
    // Adds the full new size, not the growth: resizing a block from 100 to 150 bytes adds 150.
    Note(n);
    return __libc_realloc(p, n);
}
void free(void* p) {
    // Frees aren't tallied, so the totals are allocations made, not memory in use.
    __libc_free(p);
}
void* memalign(std::size_t align, std::size_t n) {
    Note(n);
    return __libc_memalign(align, n);
}
void* aligned_alloc(std::size_t align, std::size_t n) {
    Note(n);
    return __libc_memalign(align, n);
}
int posix_memalign(void** out, std::size_t align, std::size_t n) {
    Note(n);
    void* p = __libc_memalign(align, n);
    if (!p) return 12;  // ENOMEM
    *out = p;
    return 0;
}
}

namespace Bench {

bool RecordingSites() {
    // Read once per process. Unset or empty gives 0 (off); a set value is raised to at least 1, so
    // "0" records each counted allocation.
    static const std::uint64_t every = [] {
        const char* v = std::getenv("ARROW_BENCH_ALLOC_SITES");
        return v && *v ? std::max<std::uint64_t>(1, std::strtoull(v, nullptr, 10)) : 0;
    }();
    return every != 0;
}

void StartCounting() {
    // Skipped when tagging, so that the environment's interval can't replace the 1 set by
    // RecordEveryAllocation.
    if (RecordingSites() && !g_tagging) {
        void* warm[4];
        backtrace(warm, 4);  // the first call loads the unwinder, which allocates
        g_every =
            std::max<std::uint64_t>(1, std::strtoull(std::getenv("ARROW_BENCH_ALLOC_SITES"), nullptr, 10));
    }
    // Set before g_on, because Note compares against it once counting is on. The totals aren't
    // reset here, so callers measure a stretch by subtracting two readings.
    g_thread = pthread_self();
    g_on.store(true);
}

void StopCounting() {
    g_on.store(false);
}

Allocations CountedAllocations() {
    return {g_count, g_bytes};
}

// Only prepares recording; nothing is counted until StartCounting.
void RecordEveryAllocation() {
    void* warm[4];
    backtrace(warm, 4);  // the first call loads the unwinder, which allocates
    g_every = 1;
    g_tagging = true;
}

void SetTag(std::uint32_t tag) {
    g_tag = tag;
}

std::vector<TaggedAllocation> TaggedAllocations() {
    // Holds one entry per event, so stacks[i] belongs to g_events[i]. Were counting still on, the
    // allocations here would lengthen g_events and break that match.
    std::vector<const Stack*> stacks;
    for (std::size_t i = 0; i < g_eventCount; ++i)
        stacks.push_back(&g_stacks[g_events[i].slot]);
    const Symbols symbols = SymbolsOf(stacks);
    std::vector<TaggedAllocation> out;
    for (std::size_t i = 0; i < g_eventCount; ++i) {
        const auto frames = OwnFrames(*stacks[i], symbols, 1);
        out.push_back({g_events[i].tag, frames.empty() ? "??" : Bare(frames[0]->function), Where(frames)});
    }
    return out;
}

std::uint64_t UntaggedAllocations() {
    return g_lostEvents;
}

std::vector<AllocationSite> AllocationSites(std::size_t most, int callers) {
    std::vector<const Stack*> stacks;
    for (const Stack& s : g_stacks)
        if (s.hash) stacks.push_back(&s);
    const Symbols symbols = SymbolsOf(stacks);
    std::map<std::string, AllocationSite> sites;
    for (const Stack* s : stacks) {
        const std::string where = Where(OwnFrames(*s, symbols, callers));
        // Different stacks can give the same text, for instance when they differ only in outer
        // callers, and are summed here.
        AllocationSite& site = sites[where];
        site.where = where;
        // Scales samples back to an estimate: 3 hits at an interval of 100 count as 300.
        site.count += s->count * g_every;
        site.bytes += s->bytes * g_every;
    }
    std::vector<AllocationSite> out;
    for (auto& [key, site] : sites)
        out.push_back(site);
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.count > b.count; });
    if (out.size() > most) out.resize(most);
    // Added after the cut, so the result can hold most + 1 rows; its bytes are 0 because sizes of
    // lost stacks aren't kept.
    if (g_lostStacks) out.push_back({"(stacks not recorded: the table was full)", g_lostStacks * g_every, 0});
    return out;
}

}  // namespace Bench
