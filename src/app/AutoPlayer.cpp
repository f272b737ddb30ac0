/*
 * Drives the whole game by queuing input once per frame. BeforeFrame runs the tutorial step, then
 * the flight pilot if a plan was loaded, then the battle bot, and last the results screen. Keys go
 * straight onto the World's input, while results actions are returned as events. The tutorial part
 * alternates between waiting, pressing and releasing, and the results part remembers the frame a
 * panel was shown at, so each panel is handled once.
 */
#include "app/AutoPlayer.h"

#include <array>

#include "platform/core/World.h"
#include "platform/input/Input.h"
#include "platform/render/InputField.h"
#include "results/InFinish.h"
#include "results/SetNameDialog.h"
#include "stage/RunDemoV2.h"
#include "tutorial/Tutorial.h"
#include "tutorial/TutorialSingleStep.h"
#include "tutorial/TutorialStep4.h"

namespace Game {

namespace {

// The first Tutorial found decides: if it is inactive the answer is null, and later roots and
// scenes are not searched.
Tutorial* ShownTutorial(const Engine::World& world) {
    for (const auto& scene : world.Scenes())
        for (Engine::GameObject* root : scene->Roots())
            if (Tutorial* t = root->GetComponentInChildren<Tutorial>(true))
                return t->gameObject().activeInHierarchy() ? t : nullptr;
    return nullptr;
}

// The symbol the shown step waits for ("" when none is shown).
std::string AskedSymbol(Tutorial& tutorial) {
    if (tutorial.nowStep < 0 || static_cast<std::size_t>(tutorial.nowStep) >= tutorial.steps.size())
        return {};
    TutorialStep* step = tutorial.steps[static_cast<std::size_t>(tutorial.nowStep)].Get();
    if (!step || !step->gameObject().activeInHierarchy()) return {};
    // A step of neither kind gives an empty string, which SymbolIndex turns into -1, so no key is
    // pressed.
    if (auto* single = dynamic_cast<TutorialSingleStep*>(step)) return single->tutorialArrow;
    if (auto* sequence = dynamic_cast<TutorialStep4*>(step)) return sequence->correctArrow;
    return {};
}

ScriptEvent Text(std::int64_t frame, const std::string& text) {
    ScriptEvent e;
    e.kind = ScriptEvent::Kind::Text;
    e.frame = frame;
    e.text = text;
    return e;
}

ScriptEvent Click(std::int64_t frame, const std::string& button) {
    ScriptEvent e;
    e.kind = ScriptEvent::Kind::Click;
    e.frame = frame;
    e.button = button;
    return e;
}

}  // namespace

// settings_ is declared before the other members, so it is already initialised when they read it.
// The XOR constant differs from BattleBot's, which gives the two generators different seeds from
// one setting.
AutoPlayer::AutoPlayer(AutoPlayerSettings settings)
    : settings_(std::move(settings)),
      battle_(settings_.accuracy, settings_.reactionMs, settings_.seed),
      random_(settings_.seed ^ 0x165667B19E3779F9ull) {
    if (!settings_.flightPlan.empty())
        pilot_ = std::make_unique<RunnerPilot>(RunnerPilot::LoadPlan(settings_.flightPlan),
                                               settings_.accuracy, settings_.seed);
}

std::vector<ScriptEvent> AutoPlayer::BeforeFrame(Engine::World& world, std::int64_t frame,
                                                 double frameSeconds) {
    std::vector<ScriptEvent> out;
    Tutorial(world, frameSeconds);
    if (pilot_) pilot_->BeforeFrame(world);
    battle_.BeforeFrame(world, frameSeconds);
    RunDemoV2* demo = RunDemoV2::runDemo.Get();
    if (InFinish* finish = demo ? demo->UI_Finish.Get() : nullptr; finish && finish->WasShown())
        Results(*finish, frame, out);
    return out;
}

void AutoPlayer::Tutorial(Engine::World& world, double frameSeconds) {
    Engine::Input& input = world.Get<Engine::Input>();
    // A press lasts until the next call, which only releases it. At 60 calls a second and 250 ms,
    // the 15th call presses, the 16th releases, and the 31st presses again.
    if (held_) {
        input.QueueKey(BattleBot::KeyFor(heldKey_), false);
        held_ = false;
        waited_ = 0;
        return;
    }
    // The type needs its Game:: qualifier because the member function Tutorial hides it here.
    Game::Tutorial* tutorial = RunDemoV2::status == Status::Tutorial ? ShownTutorial(world) : nullptr;
    const int right = tutorial ? BattleBot::SymbolIndex(AskedSymbol(*tutorial)) : -1;
    if (right < 0) {
        waited_ = 0;
        return;
    }
    waited_ += frameSeconds;
    // The small tolerance absorbs rounding in the summed frame times, which could otherwise delay
    // the press by a frame.
    if (waited_ + 1e-9 < settings_.reactionMs / 1000.0) return;
    // Every draw is taken, so the tutorial's mistakes depend only on the seed.
    const double roll = std::uniform_real_distribution<double>(0, 1)(random_);
    const int other = std::uniform_int_distribution<int>(1, 3)(random_);
    // Adding 1 to 3 modulo 4 can never give the right key back: right 3 and other 2 give 1.
    heldKey_ = roll < settings_.accuracy ? right : (right + other) % 4;
    input.QueueKey(BattleBot::KeyFor(heldKey_), true);
    held_ = true;
}

void AutoPlayer::Results(InFinish& finish, std::int64_t frame, std::vector<ScriptEvent>& out) {
    SetNameDialog* dialog = finish.nameDialog.Get();
    if (!settings_.name.empty() && dialog && dialog->gameObject().activeInHierarchy() && dialog->input &&
        Engine::InputField::Focused() == dialog->input.Get()) {
        // Typed in one frame, confirmed in the next, as a player at a keyboard would.
        if (typedFor_ != finish.ShownAtFrame()) {
            // Text already in the field is kept, and the panel still counts as typed, so the next
            // frame confirms it.
            if (dialog->input->text().empty()) out.push_back(Text(frame, settings_.name));
            typedFor_ = finish.ShownAtFrame();
        } else if (confirmedFor_ != finish.ShownAtFrame()) {
            out.push_back(Click(frame, "confirmButton"));
            confirmedFor_ = finish.ShownAtFrame();
        }
    }
    if (!settings_.restart || restartedFor_ == finish.ShownAtFrame()) return;
    if (!finish.ResultsEnded()) {
        endedAt_ = -1;
        return;
    }
    if (endedAt_ < 0) endedAt_ = frame;
    const std::int64_t countedUp =
        finish.ShownAtFrame() + static_cast<std::int64_t>(InFinish::kCountUpSeconds * 60);
    // Both waits must be over: with endedAt_ at 1000 the press comes at frame 1090 or later, and
    // not before the count-up has had its time at 60 frames a second.
    if (frame - endedAt_ < kRestartAfterFrames || frame < countedUp) return;
    // The button may not be up yet (the panel still coming in): press once it can be pressed.
    if (!finish.reStartBtn || !finish.reStartBtn->IsActiveAndEnabled()) return;
    out.push_back(Click(frame, "reStartBtn"));
    restartedFor_ = finish.ShownAtFrame();
    endedAt_ = -1;
}

}  // namespace Game
