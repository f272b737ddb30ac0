// Runs every benchmark and prints one table. Never part of the test run.
//   arrow_bench [--quick]
//   arrow_bench rendered [--quick]   (the rendered battle frame rows only)
//   arrow_bench headless             (the headless battle's speed and allocations alone)
//   arrow_bench difficulty [--out FILE] [--plays N] [--cap SECONDS] [--jobs N] [--quick]
// Figures are wall time on whatever else the machine is doing: compare runs made side by side.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "AllocationCounter.h"
#include "AudioLatencyBench.h"
#include "AutoplayBench.h"
#include "BenchOptions.h"
#include "BenchTable.h"
#include "DifficultyBench.h"
#include "EnemyBench.h"
#include "ResultsBench.h"
#include "RunnerBench.h"
#include "SoakBench.h"
#include "app/GameHost.h"
#include "platform/backend/sdl/SdlBaseline.h"
#include "platform/backend/sdl/SdlRenderDevice.h"
#include "platform/data/AssetDatabase.h"

namespace {

using Clock = std::chrono::steady_clock;
using Bench::Format;

double Ms(Clock::time_point from) {
    return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
}

double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size())))];
}

// The battle as a player who is always right plays it: the bot's entries go through the real input.
Game::GameOptions BotBattle() {
    Game::GameOptions o;
    o.headless = true;
    o.seed = 1;
    o.seedGiven = true;
    o.phase = Game::Status::HitBoss;
    o.autoplay = 1.0;
    o.reactionMs = 150;
    return o;
}

// The first frames load the stage (its sounds are synthesised then): that is start-up, measured below,
// so the clock starts once the battle runs.
constexpr std::int64_t kLoadFrames = 10;

void HeadlessBattle(Bench::BenchTable& table, double seconds) {
    Game::GameHost host(BotBattle());
    host.world().logEcho = false;
    host.Boot();
    const auto load0 = Clock::now();
    while (host.frame() < kLoadFrames)
        host.Step();
    const double load = Ms(load0);
    const auto frames = kLoadFrames + static_cast<std::int64_t>(seconds / Game::GameHost::kFrameSeconds);
    const auto t0 = Clock::now();
    while (host.frame() < frames)
        host.Step();
    const double wall = Ms(t0) / 1000;
    table.Add(Format("headless battle, bot always right, %.0f s of play", seconds),
              Format("%.0f simulated s per wall s", seconds / wall),
              Format("%.2f s of wall time, one core; the stage load before it: %.0f ms", wall, load));
}

// The run's own records: the played sounds and log lines kept for the report, the input events and
// the state hash per second kept for --record. They grow with the run by design.
bool RunRecord(const std::string& function) {
    static const char* const keepers[] = {"Engine::AudioDevice::Record", "Engine::World::AddLogLine",
                                          "Game::GameHost::Record", "Game::GameHost::AfterFrame"};
    return std::any_of(std::begin(keepers), std::end(keepers), [&](const char* k) { return function == k; });
}

// Allocations of the main thread per steady battle frame, after a 20 s warm-up (the pools fill) and the
// building of every prefab's template. Counted twice: everything, the run's records included (they
// grow by doubling, so they allocate only now and then), and beside those records, which is the
// frame's own work. Every allocation's stack is recorded to tell them apart: they are few.
void HeadlessAllocations(Bench::BenchTable& table, int frames) {
    Game::GameHost host(BotBattle());
    host.world().logEcho = false;
    host.Boot();
    while (host.frame() < 1200)
        host.Step();
    // A prefab's first copy builds its template, once per process: built now, not in a counted frame.
    const std::size_t templates = host.world().Get<Engine::AssetDatabase>().BuildPrefabTemplates();
    std::vector<double> perFrame;
    perFrame.reserve(static_cast<std::size_t>(frames));  // the bench's own list is not the frame's
    Bench::RecordEveryAllocation();
    Bench::StartCounting();
    for (int i = 0; i < frames; ++i) {
        Bench::SetTag(static_cast<std::uint32_t>(i));
        const auto before = Bench::CountedAllocations().count;
        host.Step();
        perFrame.push_back(static_cast<double>(Bench::CountedAllocations().count - before));
    }
    Bench::StopCounting();
    double sum = 0;
    int zero = 0;
    for (double n : perFrame) {
        sum += n;
        zero += n == 0;
    }
    table.Add("heap allocations per steady headless battle frame",
              Format("mean %.1f, p50 %.0f, max %.0f", sum / frames, Percentile(perFrame, 0.5),
                     Percentile(perFrame, 1.0)),
              Format("%d of %d frames allocate nothing; the recorded sounds and log lines are counted "
                     "(their lists grow by doubling); after a 20 s warm-up and the templates of the prefabs "
                     "not yet copied (%zu) built before counting (ARROW_BENCH_ALLOC_SITES=1 names the sites)",
                     zero, frames, templates));

    std::vector<double> own = perFrame;
    std::map<std::string, int> left;  // what the frames' own allocations were, by site
    for (const Bench::TaggedAllocation& a : Bench::TaggedAllocations()) {
        if (RunRecord(a.function))
            own[a.tag] -= 1;
        else
            ++left[a.where];
    }
    double ownSum = 0;
    int ownZero = 0;
    for (double n : own) {
        ownSum += n;
        ownZero += n == 0;
    }
    std::vector<std::pair<int, std::string>> others;
    for (const auto& [where, n] : left)
        others.push_back({n, where});
    std::stable_sort(others.begin(), others.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    std::string beside = Format(
        "%d of %d frames allocate nothing (the records: the sounds and log lines kept "
        "for the report, the input events and hashes kept for --record)",
        ownZero, frames);
    for (std::size_t i = 0; i < others.size(); ++i)
        beside +=
            (i ? "; " : "; the frames' own: ") + std::to_string(others[i].first) + " at " + others[i].second;
    if (const std::uint64_t untagged = Bench::UntaggedAllocations())
        beside += "; " + std::to_string(untagged) + " not told apart (counted as the frames' own)";
    table.Add(
        "the same, the run's records left out",
        Format("mean %.2f, p50 %.0f, max %.0f", ownSum / frames, Percentile(own, 0.5), Percentile(own, 1.0)),
        beside);
    if (!Bench::RecordingSites()) return;
    const auto sites = Bench::AllocationSites(20, 3);
    std::string top;
    for (std::size_t i = 0; i < sites.size(); ++i) {
        std::fprintf(stderr, "  %8.2f per frame  %s\n", static_cast<double>(sites[i].count) / frames,
                     sites[i].where.c_str());
        if (i < 5)
            top += Format("%s%.2f: %s", i ? "; " : "", static_cast<double>(sites[i].count) / frames,
                          sites[i].where.c_str());
    }
    table.Add("top allocation sites per steady headless battle frame (ARROW_BENCH_ALLOC_SITES)",
              top.empty() ? "none" : top,
              "allocations per frame at each site, innermost game or engine frames");
}

void RenderedBattle(Bench::BenchTable& table, int frames, bool sdlBlitters = false) {
    Game::GameHost host(BotBattle());
    host.world().logEcho = false;
    auto device = Engine::SdlRenderDevice::CreateOffscreen();
    device->SetOwnBlending(!sdlBlitters);
    host.SetRenderer(device.get());
    host.Boot();
    while (host.frame() < 120)
        host.Step();  // the caches warm up
    std::vector<double> frame, redraw, allocs;
    for (int i = 0; i < frames; ++i) {
        auto t0 = Clock::now();
        Bench::StartCounting();
        const auto before = Bench::CountedAllocations().count;
        host.Step();
        allocs.push_back(static_cast<double>(Bench::CountedAllocations().count - before));
        Bench::StopCounting();
        frame.push_back(Ms(t0));
        // The same frame drawn once more: its draw calls without the game's frame around them.
        t0 = Clock::now();
        host.world().Render();
        redraw.push_back(Ms(t0));
    }
    host.SetRenderer(nullptr);
    std::vector<double> bare;
    for (int i = 0; i < frames; ++i)
        bare.push_back(Engine::MeasureBareSdlLoop(1));
    const double p50 = Percentile(frame, 0.5), p99 = Percentile(frame, 0.99);
    const char* how = sdlBlitters ? ", SDL's own blitters" : "";
    table.Add(Format("rendered battle frame, offscreen 1920x1080 software%s", how),
              Format("p50 %.2f ms, p99 %.2f ms", p50, p99),
              Format("bare clear+present p50 %.2f ms (%.0fx); the frame drawn again p50 %.2f ms, p99 %.2f ms",
                     Percentile(bare, 0.5), p50 / std::max(1e-9, Percentile(bare, 0.5)),
                     Percentile(redraw, 0.5), Percentile(redraw, 0.99)));
    double sum = 0;
    for (double n : allocs)
        sum += n;
    table.Add(Format("heap allocations per rendered battle frame%s", how),
              Format("mean %.1f, p50 %.0f", sum / frames, Percentile(allocs, 0.5)), "SDL's own included");
}

// The child processes measured for start-up and memory: each prints its own peak resident set (a
// spawned child's rusage would count the parent's pages it was cloned from).
int Child(const char* what) {
    if (std::strcmp(what, "bare") == 0) {
        Engine::MeasureBareSdlLoop(1);
    } else {
        Game::GameHost host(BotBattle());
        host.world().logEcho = false;
        auto device = Engine::SdlRenderDevice::CreateOffscreen();
        host.SetRenderer(device.get());
        host.Boot();
        host.Step();
        host.SetRenderer(nullptr);
    }
    long hwm = 0;
    if (std::FILE* status = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, status))
            if (std::sscanf(line, "VmHWM: %ld", &hwm) == 1) break;
        std::fclose(status);
    }
    std::printf("%ld\n", hwm);
    return 0;
}

struct ChildFigures {
    double ms = 0;
    long maxRssKb = 0;
};

ChildFigures RunChild(const char* what) {
    const std::string command = "/proc/" + std::to_string(getpid()) + "/exe --child " + what + " 2>/dev/null";
    ChildFigures f;
    const auto t0 = Clock::now();
    std::FILE* out = popen(command.c_str(), "r");
    if (!out) return f;
    if (std::fscanf(out, "%ld", &f.maxRssKb) != 1) f.maxRssKb = 0;
    pclose(out);
    f.ms = Ms(t0);
    return f;
}

void StartUp(Bench::BenchTable& table, int runs) {
    std::vector<double> game, bare;
    long gameRss = 0, bareRss = 0;
    for (int i = 0; i < runs; ++i) {
        const ChildFigures g = RunChild("battle"), b = RunChild("bare");
        game.push_back(g.ms);
        bare.push_back(b.ms);
        gameRss = std::max(gameRss, g.maxRssKb);
        bareRss = std::max(bareRss, b.maxRssKb);
    }
    table.Add("start-up to the first rendered battle frame (a new process)",
              Format("median %.0f ms", Percentile(game, 0.5)),
              Format("a bare SDL program's first frame: median %.0f ms", Percentile(bare, 0.5)));
    table.Add("peak resident memory of that process", Format("%.1f MB", static_cast<double>(gameRss) / 1024),
              Format("bare SDL program: %.1f MB", static_cast<double>(bareRss) / 1024));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "soak") {
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        Bench::SoakOptions o;
        for (int i = 2; i < argc; ++i) {
            const std::string a = argv[i];
            const bool more = i + 1 < argc;
            if (a == "--minutes" && more)
                o.minutes = std::atof(argv[++i]);
            else if (a == "--accuracy" && more)
                o.accuracy = std::atof(argv[++i]);
            else if (a == "--warmup" && more)
                o.warmupPlays = std::atoi(argv[++i]);
            else {
                std::fprintf(stderr, "unknown argument '%s'\n", a.c_str());
                return 2;
            }
        }
        return Bench::RunSoak(o);
    }
    if (argc > 1 && std::string(argv[1]) == "difficulty") {
        Bench::DifficultyOptions o;
        for (int i = 2; i < argc; ++i) {
            const std::string a = argv[i];
            const bool more = i + 1 < argc;
            if (a == "--out" && more)
                o.out = argv[++i];
            else if (a == "--plays" && more)
                o.plays = std::atoi(argv[++i]);
            else if (a == "--cap" && more)
                o.capSeconds = std::atof(argv[++i]);
            else if (a == "--jobs" && more)
                o.jobs = std::atoi(argv[++i]);
            else if (a == "--quick")
                o.quick = true;
            else {
                std::fprintf(stderr, "unknown argument '%s'\n", a.c_str());
                return 2;
            }
        }
        Bench::RunDifficultyTable(o);
        return 0;
    }
    setenv("SDL_AUDIODRIVER", "dummy", 0);  // no sound card needed; an explicit choice is kept
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    if (argc > 2 && std::strcmp(argv[1], "--child") == 0) return Child(argv[2]);
    const bool quick = argc > 1 && std::strcmp(argv[argc - 1], "--quick") == 0;
    Bench::BenchTable table;
    if (argc > 1 && std::strcmp(argv[1], "rendered") == 0) {
        RenderedBattle(table, quick ? 120 : 600);
        RenderedBattle(table, quick ? 120 : 600, true);
        table.Print();
        return 0;
    }
    if (argc > 1 && std::strcmp(argv[1], "headless") == 0) {  // the headless battle rows alone
        HeadlessBattle(table, 600);
        HeadlessAllocations(table, 3600);
        table.Print();
        return 0;
    }
    HeadlessBattle(table, quick ? 60 : 600);
    HeadlessAllocations(table, quick ? 600 : 3600);
    RenderedBattle(table, quick ? 120 : 600);
    RenderedBattle(table, quick ? 120 : 600, true);
    StartUp(table, quick ? 3 : 5);
    Bench::AddAudioStartLatency(table);
    Bench::AddRunnerPhysicsStep(table, quick ? 500 : 1800);
    Bench::AddRunnerFrame(table, quick ? 60 : 180);
    Bench::AddEnemyDefeatFrame(table, quick ? 5 : 20);
    Bench::AddAutoplayPlays(table, quick ? 5 : 20, 60);
    Bench::AddRunnerWholeRun(table);
    Bench::AddResultsTimes(table, quick ? 2 : 5);
    table.Print();
    return 0;
}
