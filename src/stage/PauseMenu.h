#pragma once
// PauseMenu: pauses the game (Escape, P, a pad's Start, the on-screen pause button, or the window
// losing the focus) with a menu: resume, how to play, settings, quit. The menu's canvas carries an
// UnpausedGroup, so the World freezes everything else while it runs on real time. Resuming a battle
// counts 3-2-1 in real time first. There is no pause while the transition covers the screen, while
// the tutorial takes its input, nor on the results panel.
#include <string>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/StaticReset.h"
#include "platform/data/FieldVisitor.h"
#include "platform/render/Image.h"
#include "platform/render/Text.h"
#include "platform/task/Task.h"
#include "runner/DialogGroup.h"

namespace Game {

class PauseMenu : public Engine::Component {
    AR_COMPONENT(PauseMenu)
  public:
    static inline Engine::Ref<PauseMenu> pauseMenu{"PauseMenu.pauseMenu"};
    static inline Engine::StaticReset resetPauseMenu{Engine::ResetScope::Process, [] { pauseMenu.Reset(); }};
    static constexpr float kCountdownSeconds = 3;
    static constexpr float kVolumeStep = 0.1f;

    Engine::Ref<Engine::GameObject> pauseButton;
    Engine::Ref<Engine::GameObject> dim;
    Engine::Ref<Engine::GameObject> menu;
    Engine::Ref<Engine::GameObject> settings;
    Engine::Ref<Engine::GameObject> howToPlay;
    Engine::Ref<DialogGroup> pages;
    Engine::Ref<Engine::Text> pageNumber;
    Engine::Ref<Engine::Text> countdown;
    Engine::Ref<Engine::Image> musicFill;
    Engine::Ref<Engine::Text> musicValue;
    Engine::Ref<Engine::Image> effectsFill;
    Engine::Ref<Engine::Text> effectsValue;
    Engine::Ref<Engine::Image> reduceSwitch;
    Engine::Ref<Engine::Image> fullScreenSwitch;
    Engine::Ref<Engine::Image> swipeCheckSwitch;
    Engine::Color switchOn{0.18f, 0.77f, 0.71f, 1};
    Engine::Color switchOff{0.35f, 0.4f, 0.5f, 1};

    void Reflect(Engine::FieldVisitor& v) override;

    // Whether a pause may start now: not during the tutorial's input, under the transition cover nor on
    // the results panel.
    static bool CanPause();
    bool IsPaused() const;
    bool CountingDown() const { return countdownLeft_ > 0; }

    // Bound to the menu's buttons.
    void Pause();
    void Resume();
    void ShowMenu();
    void ShowHowToPlay();
    void ShowSettings();
    void NextPage();
    void PreviousPage();
    void Quit();
    void MusicUp();
    void MusicDown();
    void EffectsUp();
    void EffectsDown();
    void ToggleReduceShakeAndFlash();
    void ToggleFullScreen();
    void ToggleSwipeCheck();
    void ReplayTutorial();

  protected:
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

  private:
    void ShowOnly(Engine::GameObject* panel);
    void ShowPage(int index);
    void RefreshSettings();
    void EndPause();
    static Engine::Task<> ReloadStage();

    float countdownLeft_ = 0;
    int page_ = 0;
};

}  // namespace Game
