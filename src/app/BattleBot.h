#pragma once
// BattleBot: plays the battle for demos, soak runs and tuning. It reads the front arrow's symbol and
// presses its key on the World's input after a reaction time, like a player at a keyboard, and gets
// a share of entries wrong. Its random source is its own, so a bot run keeps the game's sequence.
#include <cstdint>
#include <random>
#include <string>

#include "platform/input/Input.h"

namespace Engine {
class World;
}

namespace Game {

class BattleBot {
  public:
    BattleBot(double accuracy, int reactionMs, std::uint64_t seed);

    // The direction symbols ⇧ ⇦ ⇩ ⇨ as 0..3 (-1: not a symbol), and the key that enters each.
    static int SymbolIndex(const std::string& symbol);
    static Engine::KeyCode KeyFor(int symbolIndex);

    // Called before each frame; queues at most one key change.
    void BeforeFrame(Engine::World& world, double frameSeconds);

  private:
    double accuracy_;
    double reactionSeconds_;
    std::mt19937_64 random_;
    double waited_ = 0;
    bool held_ = false;
    Engine::KeyCode heldKey_ = Engine::KeyCode::W;
};

}  // namespace Game
