/*
 * Turns the command line into the settings of one run, in two passes. CLI11 first fills the fields
 * of `out` and a few locals, applying the range, membership and file checks attached to each flag.
 * The code after the parse then handles what one flag's check can't: flags that exclude each
 * other, unit conversions, and the text forms of the phase, screen size and screenshots. A
 * returned exit code means the process should stop, and `out` may be partly filled by then;
 * nullopt means the run can go ahead.
 */
#include "app/GameOptions.h"

#include <CLI/CLI.hpp>
#include <cmath>
#include <cstdio>
#include <iostream>

#include "platform/core/Utf8.h"

namespace Game {

namespace {
// Exact, case-sensitive lookup. The index of the match is cast straight to Status, so the names
// table has to stay in the order of the enumerator values, counted from 0.
std::optional<Status> PhaseFromName(const std::string& name) {
    const auto& names = Engine::EnumNames<Status>::names;
    for (std::size_t i = 0; i < names.size(); ++i)
        if (name == names[i]) return static_cast<Status>(i);
    return std::nullopt;
}
}  // namespace

const char* const kControlsHelp = R"(Controls:
  Run      fly: hold Space, a finger on the screen (phone), or the pad's A / right trigger
  Battle   enter the front arrow: W A S D, a swipe (mouse or finger), the on-screen arrow
           buttons, or the pad's d-pad / a flick of the left stick (one entry per flick)
  Pause    Escape, P, the pad's Start or the pause button at the top; leaving the window
           pauses too. The menu: resume (a battle counts 3-2-1 first), how to play,
           settings (music and effects volumes, reduce shake and flash, full screen,
           swipe check, replay the tutorial), quit
  Window   F11 or Alt+Enter: full screen on and off
)";

std::optional<int> ParseOptions(int argc, char** argv, GameOptions& out) {
    CLI::App app{"Arrow Runner: a fly-runner stage that ends in an arrow-command battle."};
    app.footer(kControlsHelp);
    app.name("arrow-runner");
    // These flags are read into locals because they need more work after the parse. The optionals
    // keep "not given" apart from a given 0, which the check of --frames against --seconds relies
    // on.
    std::string phase, platform;
    std::vector<std::string> shots;
    std::optional<double> seconds;
    std::optional<std::int64_t> frames;
    app.add_flag("--headless", out.headless, "Run without a window: a virtual clock of 1/60 s frames");
    app.add_option("--seed", out.seed,
                   "Seed of the game's random source (default: fixed in headless runs, "
                   "from the clock in the window)");
    app.add_option("--phase", phase, "Start the stage in this phase: Tutorial, Run, HitBoss (development)");
    app.add_option("--stage", out.stage,
                   "The stage to play: level (run to the level end) or timed (the world scrolls, the boss "
                   "comes on the timer)")
        ->check(CLI::IsMember({"level", "timed"}))
        ->capture_default_str();
    app.add_option("--frames", frames, "Stop after this many frames")->check(CLI::NonNegativeNumber);
    app.add_option("--seconds", seconds, "Stop after this many seconds of frames (60 per second)")
        ->check(CLI::NonNegativeNumber);
    app.add_option("--input", out.inputFile, "JSON list of input events to apply by frame");
    app.add_option("--report", out.reportFile, "Write a JSON report of the state after the last frame");
    app.add_option("--report-stream", out.reportStream,
                   "Write each sound play and log line to FILE as it happens (one JSON object a line) "
                   "instead of keeping them for the report");
    app.add_option("--screenshot", shots, "FRAME:FILE, save that frame as PNG (repeatable)");
    app.add_option("--assets", out.assetsDir, "Play another copy of the assets folder");
    app.add_option("--platform", platform, "Act as this platform: desktop or phone")
        ->check(CLI::IsMember({"desktop", "phone"}));
    app.add_flag("--debug-draw", out.debugDraw, "Draw debug lines over the world: colliders, the ground ray");
    app.add_flag(
        "--screenshots", out.screenshotsEnabled,
        "The Space key saves a screenshot to the screenshots folder of the game's preferences folder");
    app.set_config("--settings", "",
                   "Read flags from FILE: one 'name = value' line per long flag (TOML/INI)");
    app.add_option("--prefs-dir", out.prefsDir,
                   "Keep the preferences (and screenshots) in DIR instead of the "
                   "game's preferences folder");
    app.add_flag("--reset-tutorial", out.resetTutorial,
                 "Forget that the tutorial was finished, so that it shows again");
    // For CLI11 an empty string from a validator means accepted, and other text is the error
    // shown. rfind from position 0 can match only at the start, so this is a case-sensitive prefix
    // test; the rest of the address is not looked at here.
    app.add_option("--leaderboard", out.leaderboardUrl, "The leaderboard endpoint, an https:// address")
        ->check(CLI::Validator(
            [](std::string& url) {
                return url.rfind("https://", 0) == 0 ? std::string() : "only https:// addresses are accepted";
            },
            "URL"));
    app.add_option("--leaderboard-ca", out.http.caFile,
                   "Trust only the CA in this PEM file for the leaderboard")
        ->check(CLI::ExistingFile);
    // The flags take seconds while the settings hold milliseconds. The locals start from the
    // current settings, both to show them as defaults in the help and so that an absent flag
    // converts back to the same value.
    double connectTimeout = out.http.connectTimeoutMs / 1000.0,
           totalTimeout = out.http.totalTimeoutMs / 1000.0;
    app.add_option("--http-connect-timeout", connectTimeout, "Seconds to wait for a connection")
        ->check(CLI::Range(0.001, 3600.0))
        ->capture_default_str();
    app.add_option("--http-timeout", totalTimeout, "Seconds one HTTP request may take in all")
        ->check(CLI::Range(0.001, 3600.0))
        ->capture_default_str();
    app.add_option("--http-max-response", out.http.maxResponseBytes,
                   "Largest HTTP response body accepted, in bytes")
        ->check(CLI::Range(std::int64_t{1}, std::int64_t{1} << 40))
        ->capture_default_str();
    app.add_option("--autoplay", out.autoplay,
                   "The bots play: the pilot flies the stage, the battle bot gets ACCURACY (0 to 1) of its "
                   "entries right")
        ->check(CLI::Range(0.0, 1.0));
    std::string screen;
    app.add_option("--screen", screen,
                   "WxH: the size of the headless and offscreen screen (default 1920x1080)");
    app.add_option("--reaction-ms", out.reactionMs, "The battle bot's reaction time in milliseconds")
        ->check(CLI::Range(0, 60000))
        ->capture_default_str();
    app.add_option("--autoplay-name", out.autoplayName,
                   "With --autoplay: the nickname the bot types when the results ask for one (without it "
                   "the bot leaves the dialog alone)");
    app.add_option("--plays", out.plays,
                   "End the run after this many finished plays (0: never); with --autoplay the bot presses "
                   "restart after each")
        ->check(CLI::Range(0, 1000000000));
    app.add_option("--record", out.recordFile,
                   "Write the run's record to FILE: seed, version, the flags that change the game and every "
                   "input event by frame");
    app.add_option("--replay", out.replayFile, "Play back a run recorded with --record (or kept in replays/)")
        ->check(CLI::ExistingFile);
    try {
        // The bound variables get their values here, so code that reads a flag has to come after
        // this call. CallForHelp derives from ParseError and must be caught first, or --help would
        // end as an error with code 2.
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        std::cout << app.help();
        return 0;
    } catch (const CLI::ParseError& e) {
        std::cerr << "arrow-runner: " << e.what() << " (see --help)\n";
        return 2;
    }
    // The value alone can't tell: --seed 0 equals the field's default.
    out.seedGiven = app.count("--seed") > 0;
    // Validity is tested before the length is measured. The limit counts UTF-16 units, so a
    // character outside the basic plane takes two of the 12. An empty name means none and skips
    // the check.
    if (!out.autoplayName.empty() &&
        (!Engine::Utf8::IsValid(out.autoplayName) || Engine::Utf8::Utf16Length(out.autoplayName) > 12)) {
        std::cerr << "arrow-runner: --autoplay-name must be valid text of at most 12 characters\n";
        return 2;
    }
    // out.autoplay is tested for being set, not for its value, so --autoplay 0 conflicts with
    // --replay as well.
    if (!out.replayFile.empty() && (out.autoplay || !out.inputFile.empty())) {
        std::cerr << "arrow-runner: --replay plays the recorded events alone; drop --autoplay and --input\n";
        return 2;
    }
    // Rounds, because truncating a product such as 289.999 would lose a millisecond. The accepted
    // range of 0.001 to 3600 seconds gives 1 to 3600000, which fits an int and is never 0.
    out.http.connectTimeoutMs = static_cast<int>(std::lround(connectTimeout * 1000.0));
    out.http.totalTimeoutMs = static_cast<int>(std::lround(totalTimeout * 1000.0));
    if (!phase.empty()) {
        out.phase = PhaseFromName(phase);
        if (!out.phase) {
            std::cerr << "arrow-runner: unknown phase '" << phase
                      << "' (Tutorial, Run, LastRun, HitBoss, wait)\n";
            return 2;
        }
    }
    if (frames && seconds) {
        std::cerr << "arrow-runner: give --frames or --seconds, not both\n";
        return 2;
    }
    if (frames) out.frames = *frames;
    // Rounds to the nearest frame: 2.5 seconds gives 150 frames, 0.01 gives 1, and 0.005 gives 0.
    if (seconds) out.frames = static_cast<std::int64_t>(std::llround(*seconds * 60.0));
    if (!screen.empty()) {
        int w = 0, h = 0;
        char x = 0, rest = 0;
        // The fourth conversion is there to catch trailing text: "800x600" yields 3 conversions,
        // "800x600p" yields 4 and "800" only 1, so just the first passes.
        if (std::sscanf(screen.c_str(), "%d%c%d%c", &w, &x, &h, &rest) != 3 || (x != 'x' && x != 'X') ||
            w < 320 || h < 180 || w > 8192 || h > 8192) {
            std::cerr << "arrow-runner: --screen wants WxH from 320x180 to 8192x8192, got '" << screen
                      << "'\n";
            return 2;
        }
        out.screenWidth = w;
        out.screenHeight = h;
    }
    if (platform == "phone") out.platform = Engine::PlatformKind::Phone;
    for (const auto& s : shots) {
        // Splits at the first colon, so the file part may hold colons itself: "120:C:/a.png" is
        // frame 120 and file "C:/a.png".
        const auto colon = s.find(':');
        std::int64_t frame = -1;
        try {
            // stoll throws when there is no number or it doesn't fit; both cases end as -1, the
            // mark for a refused request.
            if (colon != std::string::npos && colon > 0) frame = std::stoll(s.substr(0, colon));
        } catch (const std::exception&) {
            frame = -1;
        }
        // Without a colon the frame is still -1, so the first test decides before `colon + 1` can
        // wrap around on npos. The second refuses an empty file name: in "120:" the colon is at 3
        // and the size is 4.
        if (frame < 0 || colon + 1 >= s.size()) {
            std::cerr << "arrow-runner: --screenshot wants FRAME:FILE, got '" << s << "'\n";
            return 2;
        }
        out.screenshots.push_back({frame, s.substr(colon + 1)});
    }
    return std::nullopt;
}

}  // namespace Game
