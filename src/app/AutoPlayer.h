#pragma once
// AutoPlayer: the bot that plays every phase, for demos (the window's attract mode), soak runs and
// the end-to-end tests. It enters the tutorial's symbols, flies the run through RunnerPilot, plays
// the battle through BattleBot, types its nickname when the results ask for one (only when it was
// given one) and, when asked to play on, presses restart once a play is finished. All of it comes
// from its own seeded random sources, so a bot run keeps the game's sequence.
#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "app/BattleBot.h"
#include "app/InputScript.h"
#include "app/RunnerPilot.h"

namespace Engine {
class World;
}

namespace Game {

class InFinish;

struct AutoPlayerSettings {
    double accuracy = 1;
    int reactionMs = 250;
    std::uint64_t seed = 0;
    std::string name;        // empty: the nickname dialog is left alone
    bool restart = false;    // press restart after each finished play
    std::string flightPlan;  // the stage's flight plan file; empty: the run is not flown
};

class AutoPlayer {
  public:
    // How long the bot looks at finished results before it presses restart.
    static constexpr int kRestartAfterFrames = 90;

    explicit AutoPlayer(AutoPlayerSettings settings);

    // Called before each frame. Keys go onto the World's input (the pilot and the battle bot queue
    // theirs there too); text and button clicks come back as events for the host to apply.
    std::vector<ScriptEvent> BeforeFrame(Engine::World& world, std::int64_t frame, double frameSeconds);

  private:
    void Tutorial(Engine::World& world, double frameSeconds);
    void Results(InFinish& finish, std::int64_t frame, std::vector<ScriptEvent>& out);

    AutoPlayerSettings settings_;
    BattleBot battle_;
    std::unique_ptr<RunnerPilot> pilot_;
    std::mt19937_64 random_;
    // The tutorial: a key held for one frame after a reaction time.
    double waited_ = 0;
    bool held_ = false;
    int heldKey_ = 0;
    // The results on screen, known by the frame they were shown at (a new stage's panel may sit at
    // the address of the last one).
    std::int64_t typedFor_ = -1;
    std::int64_t confirmedFor_ = -1;
    std::int64_t restartedFor_ = -1;
    std::int64_t endedAt_ = -1;
};

}  // namespace Game
