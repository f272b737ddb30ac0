/*
 * Builds a JSON picture of the tutorial from the live scene objects. It searches the loaded scenes
 * for the driver, then walks its steps and adds fields according to each step's concrete class.
 * Nothing is changed on the way, and keys keep the order in which they are inserted.
 */
#include "tutorial/TutorialReport.h"

#include "platform/core/World.h"
#include "tutorial/Tutorial.h"
#include "tutorial/TutorialSingleStep.h"
#include "tutorial/TutorialStep4.h"

namespace Game {

namespace {
// The first match in scene order, then root order, wins.
Tutorial* FindTutorial(const Engine::World& world) {
    for (const auto& scene : world.Scenes())
        for (Engine::GameObject* root : scene->Roots())
            if (Tutorial* t = root->GetComponentInChildren<Tutorial>(true)) return t;
    return nullptr;
}
}  // namespace

nlohmann::ordered_json TutorialReport(const Engine::World& world) {
    Tutorial* tutorial = FindTutorial(world);
    if (!tutorial) return nullptr;
    auto steps = nlohmann::ordered_json::array();
    for (const Engine::Ref<TutorialStep>& ref : tutorial->steps) {
        TutorialStep* step = ref.Get();
        if (!step) {
            // A null holds the place of an unbound step, so array indices still match the driver's
            // nowStep.
            steps.push_back(nullptr);
            continue;
        }
        nlohmann::ordered_json s{{"type", step->TypeName()}, {"shown", step->gameObject().activeSelf()}};
        if (auto* single = dynamic_cast<TutorialSingleStep*>(step))
            s["tutorialArrow"] = single->tutorialArrow;
        // Here tutorialArrow is a list, while a single step writes one string under the same key.
        if (auto* sequence = dynamic_cast<TutorialStep4*>(step)) {
            s["tutorialArrow"] = sequence->tutorialArrow;
            s["correctArrow"] = sequence->correctArrow;
            s["nowStep"] = sequence->nowStep;
            auto hands = nlohmann::ordered_json::array();
            for (const auto& hand : sequence->tutorialHand)
                hands.push_back(hand && hand->activeSelf());
            s["tutorialHand"] = hands;
        }
        steps.push_back(std::move(s));
    }
    nlohmann::ordered_json r;
    r["shown"] = tutorial->gameObject().activeSelf();
    r["nowStep"] = tutorial->nowStep;
    r["steps"] = steps;
    if (tutorial->swipeCheck) r["swipeCheck"] = tutorial->swipeCheck->Shown();
    return r;
}

}  // namespace Game
