#pragma once
// GameHost: one run of the game on an engine World: registers the components, boots the boot scene,
// applies scripted input by frame, steps frames and writes the report. The window, the headless
// driver and the tests all run the game through it.
#include <chrono>
#include <fstream>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

#include "app/AutoPlayer.h"
#include "app/GameOptions.h"
#include "app/InputScript.h"
#include "app/PlayRecord.h"
#include "platform/core/World.h"

namespace Engine {
class AudioDevice;
class HttpClient;
class Preferences;
class RenderDevice;
}  // namespace Engine

namespace Game {

class ScoreOutbox;

// One finished play of a run, as the report lists it.
struct FinishedPlay {
    std::int32_t EnemyDefeats = 0;
    std::int32_t highestCombo = 0;
    std::int32_t totalScore = 0;
    std::optional<std::int32_t> place;
    bool posted = false;
    std::int64_t frames = 0;  // from the play's first frame to the end of its results
};

// Registers every engine and game component with the scene registry (once per process).
void RegisterGameComponents();
// Puts the process-wide game state back to how a fresh process starts.
void ResetProcessState();
// Where the assets are: next to the binary, under its install prefix, else the source tree.
std::string FindAssetsFolder();

class GameHost {
  public:
    static constexpr double kFrameSeconds = 1.0 / 60.0;

    explicit GameHost(GameOptions options);
    ~GameHost();
    GameHost(const GameHost&) = delete;
    GameHost& operator=(const GameHost&) = delete;

    Engine::World& world() { return *world_; }
    Engine::AudioDevice& audio() { return *audio_; }
    const GameOptions& options() const { return options_; }
    // The frame about to run (frames are numbered from 0).
    std::int64_t frame() const { return world_->FrameIndex(); }

    // Loads the boot scene; throws Engine::SceneFault on a broken scene file, and std::runtime_error
    // on a --screenshot that cannot be taken (a frame past the end, a folder that does not exist).
    void Boot();
    // Each event applies at its own frame, whatever its place in the list; events of one frame keep
    // their order.
    void SetScript(std::vector<ScriptEvent> events);
    void SetRenderer(Engine::RenderDevice* device);
    // Applies this frame's scripted events and requested screenshots, then runs the frame.
    void Step(double realDelta = kFrameSeconds);
    // Throws std::runtime_error naming every --screenshot the run did not take; call after the last
    // frame.
    void CheckScreenshotsTaken() const;
    // Flushes the --report-stream file; throws std::runtime_error when it could not be written.
    void FinishReportStream();
    // At the frame limit, once the plays asked for (--plays) are finished, or when the game asked to
    // quit (the pause menu's quit).
    bool Finished() const;
    // A window run that ends by its --plays lets the exchanges under way (a score being posted) finish
    // first, for at most `seconds`: an attract run's last post reaches the service, not only the outbox.
    void FinishExchanges(double seconds);

    const std::vector<FinishedPlay>& Plays() const { return plays_; }
    // The run so far as a replay record (the events up to now, the frames run).
    PlayRecord Record() const;
    // Replay: the recorded state hashes to check each second against; the first that differs is
    // logged and reported.
    void ExpectHashes(std::vector<std::uint64_t> hashes) { expectedHashes_ = std::move(hashes); }
    std::optional<std::int64_t> DivergedAt() const { return divergedAt_; }
    // A hash of the game state now: the phase, counters, player, enemies and the random source.
    std::uint64_t StateHash() const;
    // The preferences folder's replays/ folder, where the last plays are kept.
    std::string ReplayFolder() const;
    static constexpr std::size_t kKeptReplays = 20;

    nlohmann::ordered_json Report() const;
    void WriteReport(const std::string& path) const;

  private:
    void ApplyScript();
    void OpenReportStream();
    void ApplyEvent(const ScriptEvent& e);
    void Record(ScriptEvent e);
    // After each frame: the second's state hash and the play that just finished, if one did.
    void AfterFrame();
    // The frames and finished plays so far, as a record written now holds them.
    void StampRecord(PlayRecord& r) const;
    void KeepReplay();
    // Headless: every request in flight completes (or fails, or times out) before the next frame; with
    // `until`, at most until then.
    void SettleHttp(std::optional<std::chrono::steady_clock::time_point> until = {});
    bool PlaysDone() const;  // the plays asked for by --plays are finished

    GameOptions options_;
    std::unique_ptr<Engine::World> world_;
    Engine::AudioDevice* audio_ = nullptr;  // services of the World
    std::unique_ptr<Engine::Preferences> prefs_;
    Engine::HttpClient* http_ = nullptr;  // polled right after input, once per frame
    ScoreOutbox* outbox_ = nullptr;       // pumped right after the HTTP client
    Engine::RenderDevice* renderer_ = nullptr;
    std::unique_ptr<AutoPlayer> bot_;  // --autoplay
    std::vector<ScriptEvent> script_;
    std::size_t nextEvent_ = 0;
    std::vector<bool> shotTaken_;            // per options_.screenshots
    std::shared_ptr<std::ofstream> stream_;  // --report-stream
    PlayRecord record_;                      // always kept: the last plays are saved to replays/
    bool replaying_ = false;
    std::vector<std::uint64_t> expectedHashes_;
    std::optional<std::int64_t> divergedAt_;
    std::vector<FinishedPlay> plays_;
    bool hadStage_ = false;
    std::int64_t playStart_ = 0;
    std::int64_t countedShownAt_ = -1;  // the results last counted as a finished play
};

}  // namespace Game
