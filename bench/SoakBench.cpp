/*
 * Plays the game over and over in one process and judges whether memory and object counts hold
 * level. The loop times each step, prints and clears the frame times once a minute, and stores a
 * Levels sample whenever a new stage appears. When the time is up, the samples after the warm-up
 * are compared with the first of them, and that verdict becomes the return code.
 */
#include "SoakBench.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "BenchService.h"
#include "LeaderboardServer.h"
#include "app/GameHost.h"
#include "platform/backend/sdl/SdlRenderDevice.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/task/TaskScheduler.h"
#include "platform/tween/TweenManager.h"
#include "results/ScoreOutbox.h"
#include "stage/RunDemoV2.h"

namespace Bench {

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

// Reads one number from Linux's process status. For "VmRSS:   12345 kB" the conversion skips the
// blanks and stops at the unit, giving 12345. The colon in the key keeps a name from matching a
// longer one that starts alike. A field that is not found gives 0.
long StatusKb(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + key.size());
    return 0;
}

// Counts the transform itself and everything below it, so a leaf gives 1.
std::size_t CountObjects(Engine::Transform& t) {
    std::size_t n = 1;
    for (Engine::Transform* child : t.Children())
        n += CountObjects(*child);
    return n;
}

std::size_t LiveObjects(Engine::World& world) {
    std::size_t n = 0;
    for (const auto& scene : world.Scenes())
        for (Engine::GameObject* root : scene->Roots())
            n += CountObjects(root->transform());
    return n;
}

double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[static_cast<std::size_t>(p * static_cast<double>(v.size() - 1))];
}

struct Levels {
    long rssKb = 0;
    long cacheKb = 0;  // of the RSS, the renderer's caches (bounded by their budget)
    std::size_t objects = 0, tweens = 0, tasks = 0;
};

// The cache size is brought to kilobytes so that it can be subtracted from the RSS. Having no
// current task scheduler counts as zero tasks.
Levels Now(Engine::World& world, const Engine::SdlRenderDevice& device) {
    Levels l;
    l.rssKb = StatusKb("VmRSS");
    l.cacheKb = static_cast<long>(device.CacheBytes() / 1024);
    l.objects = LiveObjects(world);
    l.tweens = Engine::TweenManager::Current().ActiveCount();
    Engine::TaskScheduler* tasks = Engine::TaskScheduler::Current();
    l.tasks = tasks ? tasks->LiveTaskCount() : 0;
    return l;
}

}  // namespace

int RunSoak(const SoakOptions& options) {
    const fs::path dir = fs::temp_directory_path() / ("arrow-soak-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    BenchService local = StartBenchService(dir);
    const LeaderboardService::CertFiles& cert = local.cert;
    LeaderboardService::LeaderboardServer& service = *local.server;

    Game::GameOptions o;
    o.headless = true;
    o.seed = 1;
    o.seedGiven = true;
    o.autoplay = options.accuracy;
    o.autoplayName = "Soak";
    o.plays = 0;  // endless: the bot restarts after every play
    o.prefsDir = (dir / "prefs").string();
    o.leaderboardUrl = local.Url();
    o.http.caFile = cert.cert;
    // The host lives in the block below, so it is gone before the folder is removed, while the
    // service, declared outside, is still there for its last requests.
    int rc = 0;
    {
        Game::GameHost host(o);
        host.world().logEcho = false;
        auto device = Engine::SdlRenderDevice::CreateOffscreen();
        host.SetRenderer(device.get());
        host.Boot();
        const auto start = Clock::now();
        const auto end = start + std::chrono::duration_cast<Clock::duration>(
                                     std::chrono::duration<double>(options.minutes * 60));
        auto nextMinute = start + std::chrono::minutes(1);
        int minute = 0;
        std::vector<double> frameMs;
        std::size_t rastersBefore = 0;  // SVG rasterisations by the end of the last minute
        std::vector<Levels> atRestart;  // the levels at the first frame of each play after the first
        // Starts true so that a stage already present at the first frame is not taken for a
        // restart.
        bool hadStage = true;
        std::printf(
            "minute  plays  peakRSS_MB  RSS_MB  cache_MB  rasters  objects  tweens  tasks  frame_p50_ms  "
            "frame_p99_ms "
            " "
            "outbox  rows\n");
        for (;;) {
            // Just the step lies between the two clock readings; sampling and printing do not
            // count towards the frame times.
            const auto t0 = Clock::now();
            host.Step();
            const auto t1 = Clock::now();
            frameMs.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
            const bool stage = Game::RunDemoV2::runDemo.Get() != nullptr;
            // A restart shows as the stage going from absent to present. Sampling at that same
            // point of each play makes the counts comparable, where samples from mid-play would
            // differ with the action.
            if (stage && !hadStage) atRestart.push_back(Now(host.world(), *device));
            hadStage = stage;
            // Reaching the end forces a line too, so 2.5 minutes print three lines, the last
            // covering half a minute.
            if (t1 >= nextMinute || t1 >= end) {
                ++minute;
                const Levels l = Now(host.world(), *device);
                std::printf(
                    "%6d  %5zu  %10.1f  %6.1f  %8.1f  %7zu  %7zu  %6zu  %5zu  %12.2f  %12.2f  %6zu  %4lld\n",
                    minute, host.Plays().size(), static_cast<double>(StatusKb("VmHWM")) / 1024,
                    static_cast<double>(l.rssKb) / 1024,
                    static_cast<double>(device->CacheBytes()) / (1024 * 1024),
                    device->SvgRasterCount() - rastersBefore, l.objects, l.tweens, l.tasks,
                    Percentile(frameMs, 0.5), Percentile(frameMs, 0.99),
                    host.world().Get<Game::ScoreOutbox>().Entries().size(),
                    static_cast<long long>(service.Store().Count()));
                // Flushed so that progress shows at once when the output goes to a pipe or a file.
                std::fflush(stdout);
                // Frame times and rasterisations start over for each line, while the peak RSS
                // beside them covers the whole life of the process.
                frameMs.clear();
                rastersBefore = device->SvgRasterCount();
                // Moves on from the planned time, not from the current one, so late frames do not
                // add up to a drift.
                nextMinute += std::chrono::minutes(1);
                if (t1 >= end) break;
            }
        }
        // The device dies before the host, so the host must let go of it here.
        host.SetRenderer(nullptr);
        const std::size_t warm = static_cast<std::size_t>(std::max(0, options.warmupPlays));
        // A comparison needs two samples past the warm-up: with a warm-up of 2, at least four
        // restarts. A negative warm-up counts as 0.
        if (atRestart.size() < warm + 2) {
            std::printf("soak: not enough restarts to judge (%zu after %zu of warm-up); run longer\n",
                        atRestart.size(), warm);
            rc = 1;
        } else {
            const Levels& first = atRestart[warm];
            // The renderer's caches fill up to their budget over the first minutes (new text, new
            // angles); that is bounded, not a leak. What must not climb is the memory beside them.
            const auto beyond = [](const Levels& l) { return l.rssKb - l.cacheKb; };
            long rssMin = first.rssKb, rssMax = first.rssKb, restMin = beyond(first), restMax = beyond(first);
            long cacheMax = first.cacheKb;
            // Objects, tweens and tasks get no tolerance: one sample that differs from the first,
            // upwards or downwards, makes the run not flat.
            bool same = true;
            for (std::size_t i = warm; i < atRestart.size(); ++i) {
                const Levels& l = atRestart[i];
                rssMin = std::min(rssMin, l.rssKb);
                rssMax = std::max(rssMax, l.rssKb);
                restMin = std::min(restMin, beyond(l));
                restMax = std::max(restMax, beyond(l));
                cacheMax = std::max(cacheMax, l.cacheKb);
                same =
                    same && l.objects == first.objects && l.tweens == first.tweens && l.tasks == first.tasks;
            }
            // The allocator keeps some pages: RSS may wander a little, but must not climb play by play.
            const long budgetKb = static_cast<long>(Engine::SdlRenderDevice::kCacheBudgetBytes / 1024);
            // The spread between lowest and highest may reach 4096 KB: 210000 to 213000 passes,
            // 210000 to 215000 does not. A fall counts like a rise. The caches are held to their
            // budget separately, as their growth is left out of the spread.
            const bool rssFlat = restMax - restMin <= 4096 && cacheMax <= budgetKb;
            const Levels& last = atRestart.back();
            std::printf(
                "soak: %s over %zu restarts after warm-up: RSS %.1f..%.1f MB, of it beside the renderer's "
                "caches %.1f..%.1f MB and in them at most %.1f MB (budget %.1f), objects %zu->%zu, tweens "
                "%zu->%zu, tasks %zu->%zu, %zu plays, %lld rows\n",
                same && rssFlat ? "FLAT" : "NOT FLAT", atRestart.size() - warm,
                static_cast<double>(rssMin) / 1024, static_cast<double>(rssMax) / 1024,
                static_cast<double>(restMin) / 1024, static_cast<double>(restMax) / 1024,
                static_cast<double>(cacheMax) / 1024, static_cast<double>(budgetKb) / 1024, first.objects,
                last.objects, first.tweens, last.tweens, first.tasks, last.tasks, host.Plays().size(),
                static_cast<long long>(service.Store().Count()));
            rc = same && rssFlat ? 0 : 1;
        }
    }
    // With an error code the removal reports failure without throwing, so a leftover folder cannot
    // change the result.
    std::error_code ec;
    fs::remove_all(dir, ec);
    return rc;
}

}  // namespace Bench
