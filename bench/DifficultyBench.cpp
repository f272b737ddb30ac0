/*
 * Measures how long the bot lasts in the battle across accuracy and reaction settings, and prints
 * a Markdown table, also written to a file on request. RunDifficultyTable lays the plays out as
 * one flat list; RunPlays forks a child for each, at most jobs at a time. The child runs OnePlay
 * and sends its result back through a pipe as a line of text, which the parent stores under the
 * play's index. The table finds its plays by position, so that order must hold.
 */
#include "DifficultyBench.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/GameHost.h"
#include "battle/HitManager.h"
#include "runner/RunPlayer.h"
#include "stage/RunDemoV2.h"

namespace Bench {

namespace {

struct Config {
    double accuracy;
    int reactionMs;
};

// Crosses from child to parent as text: a new field must be added to both Encode and Decode, at
// the same place.
struct Play {
    double seconds = 0;  // to the results panel (or the death), or the cap when the bot survived
    bool ended = false;
    int defeats = 0;
    int score = 0;
    int shieldBreaks = 0;
    double firstBreak = -1;  // seconds to the first shield break, -1 when none
};

// One seeded play in this process. The play's length is read from the report's results panel frame
// when the report has one; otherwise from the frame of the character's death.
Play OnePlay(Config c, std::uint64_t seed, double capSeconds, const std::string& prefsDir) {
    Game::GameOptions o;
    o.headless = true;
    o.seed = seed;
    o.seedGiven = true;
    o.phase = Game::Status::HitBoss;
    o.autoplay = c.accuracy;
    o.reactionMs = c.reactionMs;
    o.prefsDir = prefsDir;
    Game::GameHost host(o);
    host.world().logEcho = false;
    host.Boot();
    const auto cap = static_cast<std::int64_t>(capSeconds / Game::GameHost::kFrameSeconds);
    // -1 while the character lives; after that the first frame seen dead is kept.
    std::int64_t deathFrame = -1;
    Play p;
    while (host.frame() < cap) {
        host.Step();
        Game::RunPlayer* player = Game::RunPlayer::runPlayer.Get();
        if (deathFrame < 0 && player && player->IsDead()) deathFrame = host.frame();
        // The panel opens after the death's half second of slow motion.
        if (deathFrame >= 0 && host.frame() > deathFrame + 120) break;
    }
    // Taken after the loop, so it covers the frames stepped after the death, when the panel may
    // open.
    const nlohmann::ordered_json r = host.Report();
    const auto& results = r["results"];
    std::int64_t endFrame = -1;
    if (results.contains("shownAtFrame") && results["shownAtFrame"].is_number())
        endFrame = results["shownAtFrame"].get<std::int64_t>();
    else if (deathFrame >= 0)
        endFrame = deathFrame;
    p.ended = endFrame >= 0;
    // A play without an end frame counts as the whole cap.
    p.seconds =
        (p.ended ? static_cast<double>(endFrame) : static_cast<double>(cap)) * Game::GameHost::kFrameSeconds;
    p.defeats = Game::HitManager::EnemyDefeats;
    p.score = Game::HitManager::TotlaScore;
    // The first matching sound sets firstBreak; later ones only raise the count.
    for (const auto& s : r["sounds"])
        if (s["name"] == "EnemyShieldBreak") {
            // A gauge hit to exactly 0 plays it without a break; close enough for a count.
            if (p.firstBreak < 0) p.firstBreak = s["frame"].get<double>() * Game::GameHost::kFrameSeconds;
            p.shieldBreaks += 1;
        }
    return p;
}

std::string Encode(const Play& p) {
    std::ostringstream s;
    s << p.seconds << ' ' << p.ended << ' ' << p.defeats << ' ' << p.score << ' ' << p.shieldBreaks << ' '
      << p.firstBreak;
    return s.str();
}

// Reads the fields in Encode's order. An empty line, from a child that wrote nothing, leaves the
// defaults of Play.
Play Decode(const std::string& line) {
    Play p;
    std::istringstream s(line);
    s >> p.seconds >> p.ended >> p.defeats >> p.score >> p.shieldBreaks >> p.firstBreak;
    return p;
}

// The parent's record of a running play: the read end of its pipe, and its position in the work
// list.
struct Child {
    pid_t pid;
    int fd;
    std::size_t index;
};

// Each play runs in a child process of its own: the game keeps process-wide state, and the plays
// then run side by side.
std::vector<Play> RunPlays(const std::vector<std::pair<Config, std::uint64_t>>& work, double capSeconds,
                           int jobs, const std::string& prefsRoot) {
    // Sized up front, so each result goes straight to its own index.
    std::vector<Play> out(work.size());
    std::vector<Child> running;
    std::size_t next = 0;
    // Reads until the child closes its end and only then waits for it, so the child cannot be
    // stuck on a full pipe while the parent waits. A failed play is reported on stderr and the run
    // goes on.
    const auto reap = [&](Child& c) {
        std::string text;
        char buf[256];
        ssize_t n;
        while ((n = read(c.fd, buf, sizeof buf)) > 0)
            text.append(buf, static_cast<std::size_t>(n));
        close(c.fd);
        int status = 0;
        waitpid(c.pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || text.empty())
            std::fprintf(stderr, "play %zu failed\n", c.index);
        out[c.index] = Decode(text);
    };
    // Fills the free places, then waits for the oldest child; once the work is handed out, it
    // drains the rest. jobs must be at least 1, or front() would be called on an empty list.
    while (next < work.size() || !running.empty()) {
        while (next < work.size() && static_cast<int>(running.size()) < jobs) {
            int fds[2];
            if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
            // Unwritten stdio text would otherwise be copied into the child and could be printed
            // twice.
            std::fflush(nullptr);
            const pid_t pid = fork();
            if (pid == 0) {
                close(fds[0]);
                // Each play has its own preferences directory, so plays running side by side do
                // not share one.
                const std::string prefs = prefsRoot + "/" + std::to_string(next);
                const Play p = OnePlay(work[next].first, work[next].second, capSeconds, prefs);
                const std::string line = Encode(p);
                if (write(fds[1], line.data(), line.size()) < 0) _exit(1);
                // Leaves without running the exit handlers and static destructors inherited from
                // the parent.
                _exit(0);
            }
            // The parent must drop its write end: while it stays open, the read in reap never sees
            // the end of the data. Closing it now also keeps later children from inheriting it.
            close(fds[1]);
            running.push_back({pid, fds[0], next});
            ++next;
        }
        reap(running.front());
        running.erase(running.begin());
    }
    return out;
}

// Takes a copy because it sorts. The list must not be empty. An even count averages the middle
// two: 4, 1, 3, 2 gives (2 + 3) / 2 = 2.5.
template <typename T>
double Median(std::vector<T> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? static_cast<double>(v[n / 2]) : (static_cast<double>(v[n / 2 - 1]) + v[n / 2]) / 2.0;
}

}  // namespace

void RunDifficultyTable(const DifficultyOptions& o) {
    std::vector<Config> configs;
    // Three settings when quick, otherwise five accuracies by three reaction times, 15 rows.
    if (o.quick)
        configs = {{1.0, 300}, {0.9, 300}, {0.8, 300}};
    else
        for (const double a : {1.0, 0.95, 0.9, 0.8, 0.7})
            for (const int r : {200, 300, 450})
                configs.push_back({a, r});
    // All seeds of one setting lie together. With 20 plays, setting 2 and seed 5 are at 2 * 20 + 4
    // = 44, the index the table loop works out below.
    std::vector<std::pair<Config, std::uint64_t>> work;
    for (const Config& c : configs)
        for (int s = 1; s <= o.plays; ++s)
            work.push_back({c, static_cast<std::uint64_t>(s)});
    // The process id keeps two runs at the same time apart. The directory is removed once every
    // child has been waited for.
    const std::string prefsRoot =
        (std::filesystem::temp_directory_path() / ("arrow-difficulty-" + std::to_string(getpid()))).string();
    const std::vector<Play> plays = RunPlays(work, o.capSeconds, o.jobs, prefsRoot);
    std::filesystem::remove_all(prefsRoot);

    // Built once as text, so stdout and the file carry the same table.
    std::ostringstream t;
    t << "Made by `build/arrow_bench difficulty` (bench/DifficultyBench.cpp): the battle bot (`--autoplay`) "
         "from\n"
      << "the start of the battle (`--phase HitBoss`), " << o.plays << " seeded plays per row (seeds 1.."
      << o.plays << "), each stopped at " << o.capSeconds
      << " s. A play's length runs to the results panel's frame\n"
      << "(`results.shownAtFrame` of the report) or, where the report has none, to the frame of the\n"
      << "character's death; a play that outlived the cap counts as the cap (\">=\"). Score is "
         "`TotlaScore`,\n"
      << "defeats `EnemyDefeats`, at the end of the play; shield breaks count \"EnemyShieldBreak\" plays.\n\n"
      << "| accuracy | reaction | median play s | min-max s | died before cap | median defeats | median "
         "score | "
         "shield breaks per play | median first break s |\n"
      << "|---|---|---|---|---|---|---|---|---|\n";
    for (std::size_t c = 0; c < configs.size(); ++c) {
        std::vector<double> secs, firsts;
        std::vector<int> defeats, scores, breaks;
        int died = 0;
        for (int s = 0; s < o.plays; ++s) {
            const Play& p = plays[c * static_cast<std::size_t>(o.plays) + static_cast<std::size_t>(s)];
            secs.push_back(p.seconds);
            defeats.push_back(p.defeats);
            scores.push_back(p.score);
            breaks.push_back(p.shieldBreaks);
            // Plays without a break hold -1 and are left out of the median; if none had one, the
            // row shows a dash.
            if (p.firstBreak >= 0) firsts.push_back(p.firstBreak);
            died += p.ended;
        }
        const double med = Median(secs);
        // With fewer than half of the plays ended, the median falls on plays stopped by the cap
        // and is only a lower bound: 9 of 20 gives 18 < 20, so ">=" is shown.
        const bool capped = died * 2 < o.plays;
        double breaksMean = 0;
        for (int b : breaks)
            breaksMean += b;
        breaksMean /= o.plays;
        char row[512];
        std::snprintf(
            row, sizeof row, "| %.2f | %d ms | %s%.1f | %.1f-%.1f | %d/%d | %.1f | %.0f | %.1f | %s |\n",
            configs[c].accuracy, configs[c].reactionMs, capped ? ">=" : "", med,
            *std::min_element(secs.begin(), secs.end()), *std::max_element(secs.begin(), secs.end()), died,
            o.plays, Median(defeats), Median(scores), breaksMean,
            firsts.empty() ? "-" : std::to_string(Median(firsts)).substr(0, 4).c_str());
        t << row;
    }
    // Printed before the file is opened, so a file that cannot be written does not lose the table.
    std::fputs(t.str().c_str(), stdout);
    if (!o.out.empty()) {
        std::ofstream f(o.out, std::ios::trunc);
        f << "# Battle difficulty\n\n" << t.str();
        // A failed open leaves the stream in a failed state too, so this one check covers both
        // opening and writing.
        if (!f) throw std::runtime_error(o.out + ": cannot write");
        std::printf("written to %s\n", o.out.c_str());
    }
}

}  // namespace Bench
