#pragma once
// TestGame: the real game on a headless World, driven frame by frame with injected input.
#include <nlohmann/json.hpp>  // tests read the report
#include <string>

#include "app/GameHost.h"
#include "battle/HitManager.h"
#include "platform/core/World.h"
#include "platform/input/Input.h"
#include "stage/RunDemoV2.h"

namespace Harness {

Game::GameOptions HeadlessOptions(std::optional<Game::Status> phase = Game::Status::HitBoss,
                                  std::uint64_t seed = 1);

class TestGame {
  public:
    explicit TestGame(Game::GameOptions options = HeadlessOptions());
    ~TestGame();

    Engine::World& world() { return host_.world(); }
    Game::GameHost& host() { return host_; }
    Engine::Input& input() { return world().Get<Engine::Input>(); }

    void RunFrames(int n);
    void RunSeconds(double seconds);
    // Key down in one frame, up in the next.
    void PressKey(Engine::KeyCode key);
    // Primary mouse button down at `from` in one frame, up at `to` in the next.
    void Swipe(Engine::Vector2 from, Engine::Vector2 to);
    // One finger: began at `from`, ended at `to` a frame later.
    void TouchSwipe(Engine::Vector2 from, Engine::Vector2 to, int finger = 0);
    // Presses and releases the named on-screen button at once, then runs a frame.
    bool Click(const std::string& buttonName);

    Game::HitManager& Battle();
    Game::ArrowsData& Slot(std::size_t i) { return Battle().arrowsDatas.at(i); }
    // Enters the symbol the front slot expects (or the wrong one).
    void EnterFront();
    // Judges the front's own symbol at once, inside the current frame (no frame is run).
    void JudgeFront();
    void EnterWrong();
    static Engine::KeyCode KeyFor(const std::string& symbol);

  private:
    Game::GameHost host_;
};

}  // namespace Harness
