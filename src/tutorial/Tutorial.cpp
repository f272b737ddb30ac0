/*
 * Turns touch, mouse, key, pad and button entries into direction symbols. They all meet in Raise,
 * which shows the reading and then informs the arrowEvent listeners. Update itself never changes
 * the step; that happens when NextStep is called.
 */
#include "tutorial/Tutorial.h"

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/input/Input.h"
#include "platform/storage/Preferences.h"
#include "stage/RunDemoV2.h"
#include "tutorial/TutorialManager.h"

namespace Game {

using Engine::Input;
using Engine::KeyCode;

void Tutorial::Reflect(Engine::FieldVisitor& v) {
    v.Field("steps", steps);
    v.Field("swipeCheck", swipeCheck);
}

void Tutorial::Start() {
    if (steps.empty()) throw Engine::SceneFault("Tutorial on '" + gameObject().name() + "' has no steps");
    // The first step is initialised but not switched on, so its object has to be active already.
    steps[0]->Init(*this);
}

void Tutorial::Update() {
    CheckPlayerHandMove();
}

void Tutorial::NextStep() {
    nowStep += 1;
    if (static_cast<std::size_t>(nowStep) < steps.size()) {
        // Switching all steps off first leaves just the next one shown, whatever was active
        // before.
        for (const Engine::Ref<TutorialStep>& step : steps)
            step->gameObject().SetActive(false);
        TutorialStep& next = *steps[static_cast<std::size_t>(nowStep)];
        next.gameObject().SetActive(true);
        next.Init(*this);
        return;
    }
    // With three steps, the call that raises nowStep from 2 to 3 ends up here. The key is written
    // only now, so a tutorial left halfway is not marked as done.
    Engine::Log::Info("FinishTutorial!");
    Engine::Preferences::Current().SetString(TutorialManager::TutorialFinishKey, "Finish");
    RunDemoV2::status = Status::Run;
    gameObject().SetActive(false);
}

void Tutorial::Raise(const char* symbol) {
    if (swipeCheck) swipeCheck->ShowRead(symbol);
    arrowEvent.Raise(symbol);
}

void Tutorial::But_Left() {
    Raise("⇦");
}
void Tutorial::But_Right() {
    Raise("⇨");
}
void Tutorial::But_UP() {
    Raise("⇧");
}
void Tutorial::But_Down() {
    Raise("⇩");
}

void Tutorial::CheckPlayerHandMove() {
    MobileInput();
    MoustInput();
    PCInput();
}

// Touch and mouse both leave their end points in StarPos and EndPos. A read without a direction
// has no symbol: it reaches the check, but not the listeners.
void Tutorial::Swiped() {
    const SwipeRead read = SwipeInput::Read(EndPos - StarPos);
    if (const char* symbol = SwipeInput::Symbol(read))
        Raise(symbol);
    else if (swipeCheck)
        swipeCheck->ShowMiss(read);
}

void Tutorial::MobileInput() {
    if (SwipeInput::TouchSwipeEnded(StarPos, EndPos)) Swiped();
}

void Tutorial::MoustInput() {
    if (SwipeInput::MouseSwipeEnded(StarPos, EndPos)) Swiped();
}

// The tests are independent, so W and D pressed in the same frame raise two symbols, up before
// right.
void Tutorial::PCInput() {
    if (Input::GetKeyDown(KeyCode::W)) But_UP();
    if (Input::GetKeyDown(KeyCode::A)) But_Left();
    if (Input::GetKeyDown(KeyCode::S)) But_Down();
    if (Input::GetKeyDown(KeyCode::D)) But_Right();
    if (const char* symbol = SwipeInput::Symbol(pad_.Read())) Raise(symbol);
}

}  // namespace Game
