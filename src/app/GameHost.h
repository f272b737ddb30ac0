#pragma once
// GameHost: one run of the game on an engine World: registers the components, boots the boot scene,
// applies scripted input by frame, steps frames and writes the report. The window, the headless
// driver and the tests all run the game through it.
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/BattleBot.h"
#include "app/GameOptions.h"
#include "app/InputScript.h"
#include "platform/core/World.h"

namespace Engine {
class AnimationSystem;
class AudioDevice;
class HttpClient;
class Preferences;
class RenderDevice;
class UiEventSystem;
class PhysicsWorld;
class AnimatorSystem;
class ParticleSystems;
}  // namespace Engine

namespace Game {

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

    // Loads the boot scene; throws Engine::SceneFault on a broken scene file.
    void Boot();
    void SetScript(std::vector<ScriptEvent> events) { script_ = std::move(events); }
    void SetRenderer(Engine::RenderDevice* device);
    // Applies this frame's scripted events and requested screenshots, then runs the frame.
    void Step(double realDelta = kFrameSeconds);
    // The frame budget is spent or the game asked to quit (the pause menu's quit).
    bool Finished() const {
        return (options_.frames && frame() >= *options_.frames) || world_->time().quitRequested;
    }

    nlohmann::ordered_json Report() const;
    void WriteReport(const std::string& path) const;

  private:
    void ApplyScript();

    GameOptions options_;
    std::unique_ptr<Engine::World> world_;
    std::unique_ptr<Engine::UiEventSystem> ui_;
    std::unique_ptr<Engine::PhysicsWorld> physics_;
    std::unique_ptr<Engine::AnimatorSystem> animators_;
    std::unique_ptr<Engine::ParticleSystems> particles_;
    std::unique_ptr<Engine::AnimationSystem> animation_;
    std::unique_ptr<Engine::AudioDevice> audio_;
    std::unique_ptr<Engine::Preferences> prefs_;
    std::unique_ptr<Engine::HttpClient> http_;  // polled right after input, once per frame
    Engine::RenderDevice* renderer_ = nullptr;
    std::unique_ptr<BattleBot> bot_;  // --autoplay
    std::vector<ScriptEvent> script_;
    std::size_t nextEvent_ = 0;
};

}  // namespace Game
