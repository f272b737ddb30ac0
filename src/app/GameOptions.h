#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "frame/Status.h"
#include "platform/input/Input.h"
#include "platform/net/HttpSettings.h"

namespace Game {

struct ScreenshotRequest {
    std::int64_t frame;
    std::string file;
};

// What the command line (or a test) asks of one run of the game.
struct GameOptions {
    bool headless = false;
    std::string assetsDir;
    std::uint64_t seed = 0;
    bool seedGiven = false;
    std::optional<Status> phase;
    std::string stage = "level";         // --stage: the scene at build index 1, "level" or "timed"
    std::optional<std::int64_t> frames;  // run this many frames, then stop
    std::string inputFile;
    std::string reportFile;
    std::string reportStream;  // --report-stream: sounds and log lines go here as they happen
    std::vector<ScreenshotRequest> screenshots;
    Engine::PlatformKind platform = Engine::PlatformKind::Desktop;
    bool debugDraw = false;           // --debug-draw: gizmo lines over the world (colliders, the ground ray)
    bool screenshotsEnabled = false;  // --screenshots: the Space key saves a screenshot
    bool resetTutorial = false;       // --reset-tutorial: forget that the tutorial was finished
    std::string prefsDir;             // --prefs-dir; empty: the game's preferences folder
    std::string leaderboardUrl;       // --leaderboard; empty: none set (every fetch and post fails)
    Engine::HttpSettings http;        // --leaderboard-ca and the --http-* limits
    // --autoplay ACCURACY: the battle bot plays, right this share of the time.
    std::optional<double> autoplay;
    int reactionMs = 250;  // --reaction-ms: the bot's time from a new front arrow to its key
    // --screen WxH: the headless and offscreen screen (layouts at 16:9, 19.5:9, 4:3 without a window).
    int screenWidth = 1920;
    int screenHeight = 1080;
    std::string autoplayName;  // --autoplay-name: the nickname the bot types when asked; empty: none
    // --plays N: the run ends after N finished plays (0: never); the bot presses restart after each.
    std::optional<int> plays;
    std::string recordFile;  // --record: write the run's record (seed, flags, input events) here
    std::string replayFile;  // --replay: play a recorded run back
    std::vector<std::uint64_t> expectedHashes;  // from the replayed record: its state hash per second
};

// The controls, for --help and the README.
extern const char* const kControlsHelp;

// Parses argv. On --help prints the usage and returns exit code 0; on a bad flag prints one clear
// line and returns 2; otherwise returns nullopt and fills `out`.
std::optional<int> ParseOptions(int argc, char** argv, GameOptions& out);

}  // namespace Game
