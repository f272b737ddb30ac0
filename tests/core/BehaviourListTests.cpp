// The per-frame steps run in tree order however the trees change between and during them: the kept
// list of behaviours must always be what a walk of the trees gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <utility>

#include "harness/ServicedWorld.h"
#include "platform/core/GameObject.h"
#include "platform/core/InternedString.h"
#include "platform/core/Scene.h"
#include "platform/core/UnpausedGroup.h"
#include "platform/core/World.h"

using namespace Engine;

namespace {

// Points at the running fixture's log. It is null while no fixture exists, and Update checks for
// that before writing.
std::vector<int>* g_updates = nullptr;

class Stepper : public Component {
    AR_COMPONENT(Stepper)
  public:
    int id = 0;
    // Runs inside the step, so a test can change the trees while the world is still stepping. It
    // stays empty by default and Update tests it first, because calling an empty std::function
    // throws.
    std::function<void()> onUpdate;

  protected:
    void Update() override {
        // The id is logged before the callback runs, so a step counts even when its callback
        // rearranges or removes objects.
        if (g_updates) g_updates->push_back(id);
        if (onUpdate) onUpdate();
    }
};

// Takes no per-frame step at all.
class Inert : public Component {
    AR_COMPONENT(Inert)
};

// Compares two orders: the ids that Steppers log during a real frame, and the ids that Walked
// collects from the trees. Add numbers the Steppers from 1 in order of creation, which is why
// tests can write expected orders as plain lists.
struct BehaviourOrder : ::testing::Test {
    Harness::ServicedWorld world;
    std::vector<int> updates;
    int nextId = 1;
    BehaviourOrder() {
        world.logEcho = false;
        world.SetBuildList({"first", "second"});
        // The loader adds nothing, so only Steppers made by the test itself can appear in the log.
        world.SetSceneLoader([](Scene&, const std::string&) {});
        world.LoadSceneNow(0);
        world.LoadSceneNow(1);
        g_updates = &updates;
    }
    // This body runs before the members are destroyed, and updates goes before world. Clearing the
    // pointer first keeps any late step from writing to a dead vector.
    ~BehaviourOrder() override { g_updates = nullptr; }
    Stepper* Add(GameObject* go) {
        auto* s = go->AddComponent<Stepper>();
        s->id = nextId++;
        return s;
    }
    // The ids a walk of the trees finds on active objects, enabled, in order.
    std::vector<int> Walked() const {
        std::vector<int> out;
        std::function<void(GameObject&)> walk = [&](GameObject& go) {
            // Returning here drops the whole subtree: an active child below an inactive parent
            // must not step.
            if (!go.activeSelf()) return;
            // Depth first: an object's own components in their order, then its children in sibling
            // order. An object with two Steppers gives two ids in a row.
            for (const auto& c : go.Components())
                if (auto* s = dynamic_cast<Stepper*>(c.get()); s && s->Enabled()) out.push_back(s->id);
            for (Transform* child : go.transform().Children())
                walk(child->gameObject());
        };
        for (const auto& s : world.Scenes())
            for (GameObject* root : s->Roots())
                walk(*root);
        return out;
    }
    std::vector<int> Frame() {
        updates.clear();
        world.Frame(1.0 / 60);
        return updates;
    }
};

}  // namespace

TEST_F(BehaviourOrder, UpdatesFollowTheTreesThroughRandomChanges) {
    // The fixed seed repeats the same changes on each run, so a failure's round and op can be
    // reached again. pick takes a plain remainder because the library distributions may differ
    // between implementations.
    std::mt19937 rng(7);
    auto pick = [&](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
    std::vector<Ref<GameObject>> objects;
    auto live = [&] {
        std::vector<GameObject*> out;
        // Refs rather than raw pointers, since earlier ops and frames destroy objects that are
        // still listed here. Empty ones are skipped, not erased.
        for (auto& r : objects)
            if (r) out.push_back(r.Get());
        return out;
    };
    for (int round = 0; round < 300; ++round) {
        for (int op = 0; op < 4; ++op) {
            const auto all = live();
            GameObject* some = all.empty() ? nullptr : all[pick(all.size())];
            // With nothing alive only case 0 is possible: the other cases use some, which is then
            // null.
            switch (all.empty() ? 0 : pick(9)) {
                case 0: {  // a new object at a root of either scene or under another
                    // When an object exists, two draws in three nest the new one under it;
                    // otherwise it becomes a root in one of the two scenes.
                    Transform* parent = some && pick(3) ? &some->transform() : nullptr;
                    GameObject* go =
                        parent ? world.CreateObject("o", parent) : world.Scenes()[pick(2)]->CreateObject("o");
                    Add(go);
                    if (pick(2)) go->AddComponent<Inert>();
                    objects.emplace_back(go);
                    break;
                }
                case 1:
                    Add(some);
                    break;
                case 2:
                    some->SetActive(!some->activeSelf());
                    break;
                case 3:
                    // Case 7 may already have removed the object's Stepper, hence the null check.
                    if (auto* s = some->GetComponent<Stepper>()) s->SetEnabled(!s->Enabled());
                    break;
                case 4: {  // moved under another object (not its own descendant) or to the root
                    // The target comes from the same list as the object being moved, so it may lie
                    // beneath it. Parenting there would close a loop, which the IsChildOf test
                    // prevents.
                    GameObject* to = all[pick(all.size())];
                    if (pick(4) == 0)
                        some->transform().SetParent(nullptr);
                    else if (!to->transform().IsChildOf(&some->transform()))
                        some->transform().SetParent(&to->transform(), pick(2) == 0);
                    break;
                }
                case 5:
                    some->transform().SetSiblingIndex(static_cast<int>(pick(4)));
                    break;
                case 6:
                    // Acts on one draw in three, so about one op in 27.
                    if (pick(3) == 0) world.DestroyImmediate(some);
                    break;
                case 7:
                    if (auto* s = some->GetComponent<Stepper>()) world.DestroyImmediate(s);
                    break;
                case 8:
                    world.Destroy(some);
                    break;
            }
            ASSERT_TRUE(world.BehavioursMatchTrees()) << "round " << round << " op " << op;
        }
        // Taken before the frame, because the frame itself may finish a pending Destroy. An object
        // still in its tree at this point is expected to step once more.
        const auto expected = Walked();
        ASSERT_EQ(Frame(), expected) << "round " << round;
        ASSERT_TRUE(world.BehavioursMatchTrees()) << "after the frame of round " << round;
    }
}

TEST_F(BehaviourOrder, AStepSkipsWhatAnEarlierOneTookAwayAndLeavesWhatItAddedForTheNextFrame) {
    GameObject* root = world.CreateObject("root");
    Stepper* first = Add(root);
    GameObject* b = world.CreateObject("b", &root->transform());
    Stepper* disabled = Add(b);
    GameObject* c = world.CreateObject("c", &root->transform());
    Add(c);
    GameObject* d = world.CreateObject("d", &root->transform());
    Add(d);
    GameObject* e = world.CreateObject("e", &root->transform());
    Stepper* last = Add(e);
    EXPECT_EQ(Frame(), (std::vector<int>{1, 2, 3, 4, 5}));

    Stepper* added = nullptr;
    bool once = true;
    first->onUpdate = [&] {
        // The changes are made once only. A second pass would destroy c again through a dangling
        // pointer.
        if (!std::exchange(once, false)) return;
        disabled->SetEnabled(false);
        world.DestroyImmediate(c);
        d->SetActive(false);
        added = Add(world.CreateObject("new", &b->transform()));  // before e in tree order
        last->transform().SetSiblingIndex(0);                     // e moves first, after its turn
    };
    // Steppers 2, 3 and 4 were disabled, destroyed and deactivated before their turn. The new one,
    // 6, waits although it sits before e, and e still steps once despite its move.
    EXPECT_EQ(Frame(), (std::vector<int>{1, 5}));
    // Now the new order holds: e (5) is root's first child, then b's child 6.
    EXPECT_EQ(Frame(), (std::vector<int>{1, 5, added->id}));
    EXPECT_TRUE(world.BehavioursMatchTrees());
}

TEST_F(BehaviourOrder, WhilePausedOnlyTreesUnderAnUnpausedGroupStep) {
    GameObject* game = world.CreateObject("game");
    Add(game);
    GameObject* menu = world.CreateObject("menu");
    GameObject* button = world.CreateObject("button", &menu->transform());
    Add(button);
    EXPECT_EQ(Frame(), (std::vector<int>{1, 2}));
    world.SetPaused(true);
    EXPECT_EQ(Frame(), (std::vector<int>{}));
    // Added while already paused, and it must count from the next frame for the button below it.
    menu->AddComponent<UnpausedGroup>();
    EXPECT_EQ(Frame(), (std::vector<int>{2}));
    // An object made under the group during the pause steps as well.
    Stepper* late = Add(world.CreateObject("late", &menu->transform()));
    EXPECT_EQ(Frame(), (std::vector<int>{2, late->id}));
    world.SetPaused(false);
    EXPECT_EQ(Frame(), (std::vector<int>{1, 2, late->id}));
}

// Each way of taking a behaviour away in mid-step is seen by the rest of the step, also after changes
// in the same step that only add (an object made, one activated, a component enabled).
TEST_F(BehaviourOrder, EveryWayOfTakingAwayInMidStepIsSeenAfterChangesThatOnlyAdd) {
    struct Case {
        const char* name;
        std::function<void(Stepper& target, GameObject& holder, GameObject& asleep)> takeAway;
    };
    const Case cases[] = {
        {"disabled", [](Stepper& t, GameObject&, GameObject&) { t.SetEnabled(false); }},
        {"its object deactivated",
         [](Stepper& t, GameObject&, GameObject&) { t.gameObject().SetActive(false); }},
        {"its parent deactivated",
         [](Stepper&, GameObject& holder, GameObject&) { holder.SetActive(false); }},
        {"moved under an inactive object",
         [](Stepper& t, GameObject&, GameObject& asleep) { t.transform().SetParent(&asleep.transform()); }},
    };
    for (const Case& c : cases) {
        GameObject* root = world.CreateObject("root");
        Stepper* first = Add(root);
        GameObject* holder = world.CreateObject("holder", &root->transform());
        Stepper* target = Add(world.CreateObject("target", &holder->transform()));
        GameObject* asleep = world.CreateObject("asleep");
        asleep->SetActive(false);
        GameObject* waking = world.CreateObject("waking");
        waking->SetActive(false);
        Stepper* resting = Add(world.CreateObject("resting"));
        resting->SetEnabled(false);
        // A plain frame first, so that the changes below meet a world that has already stepped
        // these objects.
        Frame();
        bool once = true;
        first->onUpdate = [&] {
            if (!std::exchange(once, false)) return;
            root->scene()->CreateObject(Intern("made"), &root->transform());  // as a prefab copy is made
            waking->SetActive(true);
            resting->SetEnabled(true);
            // Comes last on purpose: the target must be skipped even though the changes just
            // before it only added things.
            c.takeAway(*target, *holder, *asleep);
        };
        const std::vector<int> stepped = Frame();
        // Counted by id, since ids run on through the cases: the target is 2 in the first case and
        // 5 in the second.
        EXPECT_EQ(std::count(stepped.begin(), stepped.end(), target->id), 0) << c.name;
        EXPECT_EQ(std::count(stepped.begin(), stepped.end(), resting->id), 0)
            << c.name << ": enabled in mid-step";
        // Destroying root also removes its callback, which refers to locals of this pass, before
        // the next case runs a frame.
        for (GameObject* go : {root, asleep, waking, &resting->gameObject()})
            world.DestroyImmediate(go);
    }
}
