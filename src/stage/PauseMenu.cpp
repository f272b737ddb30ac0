/*
 * Runs the pause menu as three states stepped by Update: playing, paused with a panel open, and
 * counting down to play. The World's paused flag and countdownLeft_ hold the state, and the World
 * stays paused during the countdown. Pause sets the flag and EndPause clears it, together with the
 * panels and the countdown. The settings buttons write through GameSettings and then redraw the
 * panel from the values in force. Replaying the tutorial deletes its key, ends the pause and
 * reloads the stage scene behind the transition cover.
 */
#include "stage/PauseMenu.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "frame/GameSettings.h"
#include "frame/RunDemoBase.h"
#include "frame/TransitionUI.h"
#include "platform/backend/Screen.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/core/World.h"
#include "platform/input/Input.h"
#include "platform/storage/Preferences.h"
#include "platform/task/Awaitables.h"
#include "results/InFinish.h"
#include "stage/RunDemoV2.h"

namespace Game {

namespace {
// The tutorial gate's preferences key: without it the next stage load shows the tutorial.
constexpr const char* kTutorialFinishKey = "TutorialFinish";

// Accepts null, so callers can pass optional objects unchecked. SetActive runs only on a change,
// which matters because Update calls this every frame.
void SetShown(Engine::GameObject* go, bool shown) {
    if (go && go->activeSelf() != shown) go->SetActive(shown);
}

// Snaps to a tenth so that repeated steps don't pile up float error, then clamps: 0.7 + 0.1 gives
// 0.8, and 1.0 + 0.1 stays at 1.0.
float Stepped(float v) {
    return std::clamp(std::round(v * 10.0f) / 10.0f, 0.0f, 1.0f);
}
}  // namespace

void PauseMenu::Reflect(Engine::FieldVisitor& v) {
    v.Field("pauseButton", pauseButton);
    v.Field("dim", dim);
    v.Field("menu", menu);
    v.Field("settings", settings);
    v.Field("howToPlay", howToPlay);
    v.Field("pages", pages);
    v.Field("pageNumber", pageNumber);
    v.Field("countdown", countdown);
    v.Field("musicFill", musicFill);
    v.Field("musicValue", musicValue);
    v.Field("effectsFill", effectsFill);
    v.Field("effectsValue", effectsValue);
    v.Field("reduceSwitch", reduceSwitch);
    v.Field("fullScreenSwitch", fullScreenSwitch);
    v.Field("swipeCheckSwitch", swipeCheckSwitch);
    v.Field("switchOn", switchOn);
    v.Field("switchOff", switchOff);
}

bool PauseMenu::CanPause() {
    if (RunDemoBase::status == Status::Tutorial) return false;
    // The results panel is modal and nothing plays under it: the pause button would float over it.
    if (RunDemoV2* stage = RunDemoV2::runDemo.Get();
        stage && stage->UI_Finish && stage->UI_Finish->WasShown())
        return false;
    TransitionUI* cover = TransitionUI::instance.Get();
    // A stage with no transition object can always pause at this point.
    return !cover || !cover->Covering();
}

bool PauseMenu::IsPaused() const {
    return Engine::World::Current().Paused();
}

void PauseMenu::Awake() {
    pauseMenu = this;
}

void PauseMenu::Start() {
    ShowOnly(nullptr);
    SetShown(countdown ? &countdown->gameObject() : nullptr, false);
    RefreshSettings();
}

// The instance check keeps a menu that is no longer the current one from ending its successor's
// pause, and HasCurrent covers a teardown with no World left.
void PauseMenu::OnDestroy() {
    // A stage unloaded under the menu must not leave the next one frozen.
    if (pauseMenu.Get() == this && Engine::World::HasCurrent()) Engine::World::Current().SetPaused(false);
}

void PauseMenu::Update() {
    using Engine::Input;
    const bool pauseKey = Input::GetKeyDown(Engine::KeyCode::Escape) ||
                          Input::GetKeyDown(Engine::KeyCode::P) ||
                          Input::GetPadButtonDown(Engine::PadButton::Start);
    // Tested before IsPaused, which is also true during the countdown and would otherwise take
    // this branch's frames.
    if (CountingDown()) {
        // Real time, because the game's clock is held while the World is paused.
        countdownLeft_ -= Engine::Time::unscaledDeltaTime();
        if (pauseKey) {
            // Not ready yet: back to the menu.
            countdownLeft_ = 0;
            SetShown(&countdown->gameObject(), false);
            ShowMenu();
        } else if (countdownLeft_ <= 0) {
            EndPause();
        } else {
            // Rounding up shows 3 for 2.4 s left, and the label never reads 0 because this branch
            // needs time remaining.
            countdown->SetText(std::to_string(static_cast<int>(std::ceil(countdownLeft_))));
        }
    } else if (IsPaused()) {
        if (pauseKey) {
            // From a page of the menu, back to the menu; from the menu, back to the game.
            if (menu && menu->activeSelf())
                Resume();
            else
                ShowMenu();
        }
    } else if (pauseKey || Input::FocusLost()) {
        // Pause checks CanPause itself, so a key press or a lost focus at a forbidden moment does
        // nothing.
        Pause();
    }
    // Comes after the branches above, so the button already follows a pause begun or ended in this
    // frame.
    SetShown(pauseButton.Get(), !IsPaused() && CanPause());
}

void PauseMenu::Pause() {
    if (IsPaused() || !CanPause()) return;
    Engine::World::Current().SetPaused(true);
    Engine::Log::Info("Pause");
    ShowMenu();
}

// In a battle with a countdown label this only starts the count, and Update calls EndPause when it
// runs out. Elsewhere play goes on at once. A second call during the count is ignored, so it can't
// start the count again.
void PauseMenu::Resume() {
    if (!IsPaused() || CountingDown()) return;
    ShowOnly(nullptr);
    SetShown(dim.Get(), false);
    if (RunDemoBase::status == Status::HitBoss && countdown) {
        // The battle's clocks are merciless: give the player a moment to find the keys again.
        countdownLeft_ = kCountdownSeconds;
        // Must match kCountdownSeconds, since Update rewrites the label only from its next pass
        // on.
        countdown->SetText("3");
        SetShown(&countdown->gameObject(), true);
        return;
    }
    EndPause();
}

void PauseMenu::EndPause() {
    countdownLeft_ = 0;
    if (countdown) SetShown(&countdown->gameObject(), false);
    ShowOnly(nullptr);
    SetShown(dim.Get(), false);
    Engine::World::Current().SetPaused(false);
    Engine::Log::Info("Resume");
}

// Opens one panel and closes the others, with the dim following. Null closes them all.
void PauseMenu::ShowOnly(Engine::GameObject* panel) {
    SetShown(dim.Get(), panel != nullptr);
    for (Engine::GameObject* p : {menu.Get(), settings.Get(), howToPlay.Get()})
        SetShown(p, p && p == panel);
}

void PauseMenu::ShowMenu() {
    ShowOnly(menu.Get());
}

void PauseMenu::ShowSettings() {
    RefreshSettings();
    ShowOnly(settings.Get());
}

void PauseMenu::ShowHowToPlay() {
    ShowOnly(howToPlay.Get());
    ShowPage(0);
}

void PauseMenu::ShowPage(int index) {
    if (!pages) return;
    std::vector<Engine::GameObject*> shown;
    // Unset panels are left out, so neither the index nor the page total counts them.
    for (Engine::Ref<Engine::GameObject>* p : pages->Panels())
        if (p->Get()) shown.push_back(p->Get());
    if (shown.empty()) return;
    const int n = static_cast<int>(shown.size());
    // Wraps in both directions. With 4 pages, index 4 gives 0 and index -1 gives (-1 + 4) % 4 = 3;
    // adding n is needed because % keeps a negative sign in C++.
    page_ = ((index % n) + n) % n;
    pages->SetState(shown[static_cast<std::size_t>(page_)]);
    if (pageNumber) pageNumber->SetText(std::to_string(page_ + 1) + " / " + std::to_string(n));
}

void PauseMenu::NextPage() {
    ShowPage(page_ + 1);
}

void PauseMenu::PreviousPage() {
    ShowPage(page_ - 1);
}

void PauseMenu::Quit() {
    Engine::Log::Info("Quit");
    Engine::Application::Quit();
}

void PauseMenu::RefreshSettings() {
    auto volume = [](Engine::Image* fill, Engine::Text* label, float v) {
        if (fill) fill->SetFillAmount(v);
        // Rounded, because a tenth has no exact float value and truncating could show one percent
        // too little.
        if (label) label->SetText(std::to_string(static_cast<int>(std::lround(v * 100))) + "%");
    };
    volume(musicFill.Get(), musicValue.Get(), GameSettings::MusicVolume());
    volume(effectsFill.Get(), effectsValue.Get(), GameSettings::EffectsVolume());
    auto toggle = [&](Engine::Image* track, bool on) {
        if (!track) return;
        track->SetColor(on ? switchOn : switchOff);
        // Knob and State are found by name under the track, so renaming either in the scene stops
        // its update without an error.
        if (Engine::Transform* knob = track->transform().Find("Knob"))
            knob->SetAnchoredPosition({on ? 40.0f : -40.0f, 0});
        if (Engine::Transform* state = track->transform().Find("State"))
            if (auto* text = state->gameObject().GetComponent<Engine::Text>())
                text->SetText(on ? "開 ON" : "關 OFF");
    };
    toggle(reduceSwitch.Get(), GameSettings::ReduceShakeAndFlash());
    // Read from the screen and not from a stored setting, the same source ToggleFullScreen flips.
    toggle(fullScreenSwitch.Get(), Engine::Screen::FullScreen());
    toggle(swipeCheckSwitch.Get(), GameSettings::ShowSwipeCheck());
}

void PauseMenu::MusicUp() {
    GameSettings::SetMusicVolume(Stepped(GameSettings::MusicVolume() + kVolumeStep));
    RefreshSettings();
}
void PauseMenu::MusicDown() {
    GameSettings::SetMusicVolume(Stepped(GameSettings::MusicVolume() - kVolumeStep));
    RefreshSettings();
}
void PauseMenu::EffectsUp() {
    GameSettings::SetEffectsVolume(Stepped(GameSettings::EffectsVolume() + kVolumeStep));
    RefreshSettings();
}
void PauseMenu::EffectsDown() {
    GameSettings::SetEffectsVolume(Stepped(GameSettings::EffectsVolume() - kVolumeStep));
    RefreshSettings();
}
void PauseMenu::ToggleReduceShakeAndFlash() {
    GameSettings::SetReduceShakeAndFlash(!GameSettings::ReduceShakeAndFlash());
    RefreshSettings();
}
void PauseMenu::ToggleFullScreen() {
    GameSettings::SetFullScreen(!Engine::Screen::FullScreen());
    RefreshSettings();
}
void PauseMenu::ToggleSwipeCheck() {
    GameSettings::SetShowSwipeCheck(!GameSettings::ShowSwipeCheck());
    RefreshSettings();
}

void PauseMenu::ReplayTutorial() {
    if (Engine::Preferences::HasCurrent()) Engine::Preferences::Current().DeleteKey(kTutorialFinishKey);
    Engine::Log::Info("Replay tutorial");
    // The pause must end before the reload starts, or the transition would be asked to close in a
    // paused World.
    EndPause();
    ReloadStage().Forget();
}

// Belongs to nothing: it unloads the stage this menu lives in. The new stage's tutorial gate finds
// the key gone and shows the tutorial.
Engine::Task<> PauseMenu::ReloadStage() {
    auto& world = Engine::World::Current();
    // The stage is swapped only once the cover has closed, and CanPause refuses a pause while it
    // covers the screen.
    co_await TransitionUI::instance->CloseAni();
    co_await Engine::WaitForOperation(world.UnloadSceneAsync(1));
    // Runs between unload and load: the old stage can no longer write to the Play statics, and the
    // new one starts with them reset, such as RunPlayer's PlayerDead and Skill.
    Engine::StaticReset::Run(Engine::ResetScope::Play);
    co_await Engine::WaitForOperation(world.LoadSceneAsync(1, Engine::LoadSceneMode::Additive));
    co_await TransitionUI::instance->OpenAni();
}

}  // namespace Game
