// The first-launch tutorial on the real stage scene: the gate, the four steps, the hand-over within
// one raise, the live swipe check and the preferences key.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness/TestGame.h"
#include "platform/core/Log.h"
#include "platform/storage/Preferences.h"
#include "tutorial/SimpleLifeTimeScope.h"
#include "tutorial/Tutorial.h"
#include "tutorial/TutorialSingleStep.h"
#include "tutorial/TutorialStep4.h"

namespace {

using Engine::KeyCode;
using Engine::Preferences;
using Game::Status;
using Harness::TestGame;
using RunDemoV2 = Game::RunDemoV2;

// No --phase: the gate decides, as on a player's machine.
Game::GameOptions Launch() {
    // The empty optional leaves the phase unset. Tests that want one assign `phase` on the
    // returned options before they build a TestGame.
    return Harness::HeadlessOptions(std::nullopt);
}

// The key is written before any TestGame exists, because the gate decides while the stage loads.
// The game reads it back because the returned options name the same prefsDir.
Game::GameOptions LaunchWithKey(const std::string& value) {
    Game::GameOptions o = Launch();
    Preferences(o.prefsDir).SetString("TutorialFinish", value);
    return o;
}

// Returns the first match among the roots of the loaded scenes. Passing true includes inactive
// objects, without which a hidden tutorial could not be found and Shown could not report false.
// The search runs afresh on each call, so it stays right after ReloadStage, whereas a reference
// kept from before points into the unloaded scene.
Game::Tutorial& TheTutorial(TestGame& g) {
    for (const auto& scene : g.world().Scenes())
        for (Engine::GameObject* root : scene->Roots())
            if (auto* t = root->GetComponentInChildren<Game::Tutorial>(true)) return *t;
    throw std::logic_error("no tutorial in the loaded scenes");
}

bool Shown(TestGame& g) {
    return TheTutorial(g).gameObject().activeSelf();
}

// Valid for indices 0 to 2, the one-symbol steps. Index 3 is the sequence and makes the cast throw
// std::bad_cast, and an index past the list throws from at().
Game::TutorialSingleStep& Single(TestGame& g, int i) {
    return dynamic_cast<Game::TutorialSingleStep&>(*TheTutorial(g).steps.at(i));
}

Game::TutorialStep4& Sequence(TestGame& g) {
    return dynamic_cast<Game::TutorialStep4&>(*TheTutorial(g).steps.at(3));
}

// Compares whole lines with case, so "Test" from the gate and "test" from the finish are counted
// apart. The log belongs to the world, not the scene, so counts carry on across ReloadStage.
int Count(TestGame& g, const std::string& line) {
    int n = 0;
    for (const auto& l : g.world().logLines())
        if (l.text == line) ++n;
    return n;
}

// Unloading finishes before loading starts, so two copies of the stage never overlap. A failed
// ASSERT returns from this helper only, and the calling test goes on. References into the old
// scene must not be used afterwards.
void ReloadStage(TestGame& g) {
    auto unload = g.world().UnloadSceneAsync(1);
    g.RunFrames(1);
    ASSERT_TRUE(unload->isDone);
    auto load = g.world().LoadSceneAsync(1, Engine::LoadSceneMode::Additive);
    g.RunFrames(2);
    ASSERT_TRUE(load->isDone);
}

// The scene's steps teach ⇧, ⇦, ⇩, then ⇧ ⇨: keys W, A, S, W, D.
void FinishTutorial(TestGame& g) {
    // Each key gets its own press: the first three finish one step each, the last two are the two
    // symbols of the fourth step.
    for (KeyCode k : {KeyCode::W, KeyCode::A, KeyCode::S, KeyCode::W, KeyCode::D})
        g.PressKey(k);
}

TEST(TutorialGate, FirstLaunchShowsTheTutorialAtItsFirstStep) {
    TestGame g(Launch());
    EXPECT_EQ(RunDemoV2::status, Status::Tutorial);
    EXPECT_TRUE(Shown(g));
    EXPECT_EQ(TheTutorial(g).nowStep, 0);
    EXPECT_TRUE(Single(g, 0).gameObject().activeSelf());
    EXPECT_FALSE(Single(g, 1).gameObject().activeSelf());
    EXPECT_EQ(Count(g, "Test"), 1);
    // The stage does not run while the tutorial shows.
    const float x = RunDemoV2::runDemo->Player->transform().position().x;
    // Exact equality is intended: nothing may write the position during this second, not even by a
    // rounding error.
    g.RunSeconds(1);
    EXPECT_EQ(RunDemoV2::runDemo->Player->transform().position().x, x);
}

TEST(TutorialGate, TheKeyWithAnyValueStartsTheRun) {
    // Only the presence of the key counts, not its content: "no" starts the run just as "Finish"
    // does.
    for (const char* value : {"Finish", "", "no"}) {
        SCOPED_TRACE(value);
        TestGame g(LaunchWithKey(value));
        EXPECT_EQ(RunDemoV2::status, Status::Run);
        EXPECT_FALSE(Shown(g));
        EXPECT_EQ(Count(g, "Test"), 1);
    }
}

TEST(TutorialGate, AFinishedTutorialStartsTheRunAndEveryLaterLoadToo) {
    TestGame g(Launch());
    FinishTutorial(g);
    EXPECT_EQ(Count(g, "FinishTutorial!"), 1);
    EXPECT_EQ(Count(g, "test"), 1);
    // The fallback "(none)" makes a missing key readable in the failure message.
    EXPECT_EQ(Preferences::Current().GetString("TutorialFinish", "(none)"), "Finish");
    EXPECT_EQ(RunDemoV2::status, Status::Run);
    EXPECT_FALSE(Shown(g));
    const float x = RunDemoV2::runDemo->Player->transform().position().x;
    g.RunSeconds(1);
    EXPECT_GT(RunDemoV2::runDemo->Player->transform().position().x, x);  // the run began

    // The first load had no key and showed the tutorial. This one meets the key saved by the
    // finish, so the gate goes straight to the run.
    ReloadStage(g);
    EXPECT_EQ(Count(g, "Test"), 2);  // the gate ran once more, for the new scope
    EXPECT_EQ(RunDemoV2::status, Status::Run);
    EXPECT_FALSE(Shown(g));
}

TEST(TutorialGate, LeavingMidwayStartsAgainAtStepOne) {
    TestGame g(Launch());
    g.PressKey(KeyCode::W);
    g.PressKey(KeyCode::A);
    // Two of four steps are done and nothing is saved yet, since the key is written at the finish.
    // Progress lives in the scene's objects alone and goes with them on the reload.
    ASSERT_EQ(TheTutorial(g).nowStep, 2);
    EXPECT_FALSE(Preferences::Current().HasKey("TutorialFinish"));
    ReloadStage(g);
    EXPECT_EQ(RunDemoV2::status, Status::Tutorial);
    EXPECT_TRUE(Shown(g));
    EXPECT_EQ(TheTutorial(g).nowStep, 0);
    EXPECT_TRUE(Single(g, 0).gameObject().activeSelf());
    EXPECT_FALSE(Single(g, 2).gameObject().activeSelf());
}

TEST(TutorialGate, ThePhaseFlagWinsAtTheFirstLoadOnly) {
    // The key says run and the flag says tutorial, so the first load shows which one wins. On the
    // reload the flag is spent and the key decides.
    Game::GameOptions asked = LaunchWithKey("Finish");
    asked.phase = Status::Tutorial;
    TestGame shown(asked);
    EXPECT_EQ(RunDemoV2::status, Status::Tutorial);
    EXPECT_TRUE(Shown(shown));
    ReloadStage(shown);
    EXPECT_EQ(RunDemoV2::status, Status::Run);
    EXPECT_FALSE(Shown(shown));
}

TEST(TutorialGate, ThePhaseFlagSkipsAPendingTutorialOnceAndResetTutorialBringsItBack) {
    Game::GameOptions o = Launch();
    o.phase = Status::Run;
    TestGame skipped(o);
    EXPECT_EQ(RunDemoV2::status, Status::Run);
    EXPECT_FALSE(Shown(skipped));
    ReloadStage(skipped);
    EXPECT_EQ(RunDemoV2::status, Status::Tutorial);
    EXPECT_TRUE(Shown(skipped));

    // The stored key would start the run. With resetTutorial it is already gone when the gate
    // looks, so the tutorial shows as on a first launch.
    Game::GameOptions reset = LaunchWithKey("Finish");
    reset.resetTutorial = true;
    TestGame again(reset);
    EXPECT_FALSE(Preferences::Current().HasKey("TutorialFinish"));
    EXPECT_EQ(RunDemoV2::status, Status::Tutorial);
    EXPECT_TRUE(Shown(again));
}

TEST(TutorialGate, TheScopeRegistersInOrderAndFindsTheHiddenTutorial) {
    TestGame g(LaunchWithKey("Finish"));
    Game::SimpleLifeTimeScope* scope = nullptr;
    // The assignment in the condition keeps the found scope after the break. If no root has one,
    // `scope` stays null and the ASSERT below stops the test before it is dereferenced.
    for (Engine::GameObject* root : g.world().GetSceneByBuildIndex(1)->Roots())
        if ((scope = root->GetComponentInChildren<Game::SimpleLifeTimeScope>(true))) break;
    ASSERT_TRUE(scope && scope->container());
    std::vector<std::string> names;
    for (const auto& r : scope->container()->Registrations())
        names.push_back(r.typeName + (r.entryPoint ? " (entry point)" : ""));
    EXPECT_EQ(names, (std::vector<std::string>{"Tutorial", "TutorialStep", "TutorialManager (entry point)"}));
    EXPECT_FALSE(Shown(g));  // found while hidden, and left hidden
    // Comparing addresses proves that the container hands out the scene's own tutorial and not a
    // second instance.
    EXPECT_EQ(&scope->container()->Resolve<Game::Tutorial>(), &TheTutorial(g));
}

TEST(TutorialSteps, AWrongSymbolOrAHiddenStepChangesNothing) {
    TestGame g(Launch());
    for (KeyCode k : {KeyCode::A, KeyCode::S, KeyCode::D})
        g.PressKey(k);
    g.Swipe({900, 500}, {1100, 480});  // ⇨ by mouse
    EXPECT_EQ(TheTutorial(g).nowStep, 0);
    // The symbol is right but the step is inactive, so it must not count. The same call after
    // reactivation does advance, which shows that visibility alone made the difference.
    Single(g, 0).gameObject().SetActive(false);
    TheTutorial(g).But_UP();
    EXPECT_EQ(TheTutorial(g).nowStep, 0);
    Single(g, 0).gameObject().SetActive(true);
    TheTutorial(g).But_UP();
    EXPECT_EQ(TheTutorial(g).nowStep, 1);
}

TEST(TutorialSteps, EachSourceEntersASymbol) {
    TestGame g(Launch());
    // y grows upwards here: 400 to 700 is ⇧, and the 5 pixels of sideways drift do not matter.
    g.TouchSwipe({900, 400}, {905, 700});  // ⇧ by touch
    EXPECT_EQ(TheTutorial(g).nowStep, 1);
    g.Swipe({900, 500}, {600, 520});  // ⇦ by mouse
    EXPECT_EQ(TheTutorial(g).nowStep, 2);
    EXPECT_TRUE(g.Click("down"));  // the tutorial's own button
    EXPECT_EQ(TheTutorial(g).nowStep, 3);
}

TEST(TutorialSteps, OneInputFinishesOneStepEvenWhenTheNextExpectsTheSame) {
    TestGame g(Launch());
    // All three single steps now expect ⇧. If a step shown during a raise also heard that raise,
    // one W would run through several steps instead of stopping at nowStep 1.
    Single(g, 1).tutorialArrow = "⇧";
    Single(g, 2).tutorialArrow = "⇧";
    g.PressKey(KeyCode::W);
    EXPECT_EQ(TheTutorial(g).nowStep, 1);
    EXPECT_TRUE(Single(g, 1).gameObject().activeSelf());
    TheTutorial(g).But_UP();
    EXPECT_EQ(TheTutorial(g).nowStep, 2);
    TheTutorial(g).But_UP();
    EXPECT_EQ(TheTutorial(g).nowStep, 3);
}

TEST(TutorialSteps, WAndDInOneFrameCanFinishTwoSteps) {
    TestGame g(Launch());
    Single(g, 1).tutorialArrow = "⇨";
    // Both keys are queued before the frame, so it makes two raises. The first finishes step one
    // and shows step two, which is then active in time for the second.
    g.input().QueueKey(KeyCode::W, true);
    g.input().QueueKey(KeyCode::D, true);
    g.RunFrames(1);
    EXPECT_EQ(TheTutorial(g).nowStep, 2);
    EXPECT_TRUE(Single(g, 2).gameObject().activeSelf());
}

TEST(TutorialSteps, TheSequenceSwitchesHandsAndKeepsItsPlaceThroughAMistake) {
    TestGame g(Launch());
    for (KeyCode k : {KeyCode::W, KeyCode::A, KeyCode::S})
        g.PressKey(k);
    Game::TutorialStep4& s = Sequence(g);
    ASSERT_EQ(TheTutorial(g).nowStep, 3);
    EXPECT_EQ(s.correctArrow, "⇧");
    EXPECT_TRUE(s.tutorialHand[0]->activeSelf());
    EXPECT_FALSE(s.tutorialHand[1]->activeSelf());

    g.PressKey(KeyCode::D);  // not yet
    // This is the sequence's own counter, separate from the tutorial's nowStep, which stays at 3
    // until both symbols are in.
    EXPECT_EQ(s.nowStep, 0);
    EXPECT_TRUE(s.tutorialHand[0]->activeSelf());
    g.PressKey(KeyCode::W);
    EXPECT_EQ(s.nowStep, 1);
    EXPECT_EQ(s.correctArrow, "⇨");
    EXPECT_FALSE(s.tutorialHand[0]->activeSelf());
    EXPECT_TRUE(s.tutorialHand[1]->activeSelf());
    g.PressKey(KeyCode::S);  // a mistake does not reset the sequence
    EXPECT_EQ(s.nowStep, 1);
    EXPECT_TRUE(Shown(g));
    g.PressKey(KeyCode::D);
    EXPECT_FALSE(Shown(g));
    EXPECT_EQ(RunDemoV2::status, Status::Run);
}

TEST(TutorialSteps, NothingIsRaisedAfterTheEnd) {
    TestGame g(Launch());
    FinishTutorial(g);
    int raised = 0;
    // Added after the finish, so it counts only what is raised from here on. One input from each
    // source follows.
    TheTutorial(g).arrowEvent.Add([&raised](const std::string&) { ++raised; });
    g.PressKey(KeyCode::W);
    g.Swipe({900, 500}, {1100, 500});
    g.TouchSwipe({900, 500}, {900, 800});
    EXPECT_EQ(raised, 0);
    EXPECT_EQ(TheTutorial(g).nowStep, 4);
    EXPECT_EQ(Count(g, "FinishTutorial!"), 1);
}

TEST(SwipeCheck, ShowsWhatEachEntryWasReadAsWithoutChangingWhatCounts) {
    TestGame g(Launch());
    Game::SwipeCheck& check = *TheTutorial(g).swipeCheck;
    struct Case {
        Engine::Vector2 from, to;
        std::string shown;
    };
    // The longer axis decides: 100 by 100 is a tie and reads as diagonal, while 100 by 99 is
    // already ⇨. None of the three is the ⇧ that step one expects, so nowStep stays 0.
    for (const Case& c : {Case{{900, 500}, {900, 500}, "沒有方向：太短  ·  too short"},
                          Case{{900, 500}, {1000, 600}, "沒有方向：斜向  ·  diagonal"},
                          Case{{900, 500}, {1000, 401}, "讀到 ⇨ 右  ·  read: right"}}) {
        g.Swipe(c.from, c.to);
        EXPECT_EQ(check.Shown(), c.shown);
        EXPECT_EQ(TheTutorial(g).nowStep, 0);
    }
    g.PressKey(KeyCode::W);
    EXPECT_EQ(check.Shown(), "讀到 ⇧ 上  ·  read: up");
    EXPECT_EQ(TheTutorial(g).nowStep, 1);
    g.RunSeconds(2);  // it shows for a moment only
    EXPECT_EQ(check.Shown(), "");
}

TEST(TutorialReport, HoldsTheStepsAndThePreferences) {
    TestGame g(Launch());
    g.PressKey(KeyCode::W);
    const auto r = g.host().Report();
    EXPECT_EQ(r["tutorial"]["shown"], true);
    EXPECT_EQ(r["tutorial"]["nowStep"], 1);
    // An ASSERT, because the lines below index into the list.
    ASSERT_EQ(r["tutorial"]["steps"].size(), 4u);
    EXPECT_EQ(r["tutorial"]["steps"][0]["type"], "TutorialStep1");
    EXPECT_EQ(r["tutorial"]["steps"][0]["shown"], false);
    EXPECT_EQ(r["tutorial"]["steps"][0]["tutorialArrow"], "⇧");
    EXPECT_EQ(r["tutorial"]["steps"][1]["shown"], true);
    EXPECT_EQ(r["tutorial"]["steps"][3]["tutorialArrow"], nlohmann::json::array({"⇧", "⇨"}));
    EXPECT_TRUE(r["prefs"].empty());
    // Step one is already done, so the helper's first W is a wrong symbol for step two and is
    // ignored. A, S, W and D finish the rest.
    FinishTutorial(g);
    EXPECT_EQ(g.host().Report()["prefs"], (nlohmann::json{{"TutorialFinish", "Finish"}}));
}

}  // namespace
