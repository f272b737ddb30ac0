// The object model the whole game leans on: lifecycle order, deferred destroy, weak references,
// lookups, time stepping.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <random>

#include "harness/ServicedWorld.h"
#include "platform/core/GameObject.h"
#include "platform/core/Random.h"
#include "platform/core/Scene.h"
#include "platform/core/World.h"

using namespace Engine;

namespace {

// Drives a real world frame by frame and checks what the object model does against expected call
// logs, references and matrices. Recorder components append their lifecycle calls to one list
// reached through this pointer, which the fixture sets once its scene is loaded and clears before
// that list dies. Tests build small object trees, step time in frames of 1/60 s, then compare the
// log, the weak references or the counters. The transform tests compare remembered world values
// with ones composed afresh from the local values. Many results depend on exact frame counts, so a
// changed frame length or fixed step shifts the expectations.
std::vector<std::string>* g_calls = nullptr;

// Logs each Awake, OnEnable, Start, OnDisable and OnDestroy, but the per-frame steps only around
// their first run, so that expected lists stay short however many frames a test runs.
class Recorder : public Component {
    AR_COMPONENT(Recorder)
  public:
    // Read at the moment of logging: calls made before a test sets its own tag are logged under
    // "r".
    std::string tag = "r";
    // The label given here is what a fault on a null use must name, and it has to survive later
    // assignments of a target.
    Ref<GameObject> other{"Recorder.other"};
    // These go on counting after the log has fallen silent, so tests can measure how many steps
    // ran.
    int updates = 0, fixedUpdates = 0;

  protected:
    void Log(const char* what) {
        if (g_calls) g_calls->push_back(tag + "." + what);
    }
    void Awake() override { Log("Awake"); }
    void OnEnable() override { Log("OnEnable"); }
    void Start() override { Log("Start"); }
    void Update() override {
        ++updates;
        if (updates == 1) Log("Update");
    }
    void FixedUpdate() override {
        ++fixedUpdates;
        if (fixedUpdates == 1) Log("FixedUpdate");
    }
    // Looks at the Update count, not a count of its own: it logs while exactly one Update has run,
    // so a LateUpdate before the first Update or after the second leaves no entry.
    void LateUpdate() override {
        if (updates == 1) Log("LateUpdate");
    }
    void OnDisable() override { Log("OnDisable"); }
    void OnDestroy() override { Log("OnDestroy"); }
};

// Gives each test a fresh world with one loaded scene and a log that starts empty.
struct ObjectModel : ::testing::Test {
    Harness::ServicedWorld world;
    // Borrowed from the world, which is declared first and so outlives the other members.
    Scene* scene = nullptr;
    std::vector<std::string> calls;
    ObjectModel() {
        world.logEcho = false;
        world.SetBuildList({"test"});
        // The loader adds nothing, so whatever a test finds in the scene it made itself.
        world.SetSceneLoader([](Scene&, const std::string&) {});
        scene = &world.LoadSceneNow(0);
        // Hooked up last, so nothing that happens while the scene loads can reach a test's log.
        g_calls = &calls;
    }
    // Runs before the members go. The log is destroyed before the world, so a Recorder ended by
    // the world's own teardown must find null here instead of a dead vector.
    ~ObjectModel() override { g_calls = nullptr; }
    // Each frame is shorter than the 0.02 s fixed step, so some frames hold no fixed step: after
    // two frames 0.0333 s have passed and one step has run.
    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            world.Frame(1.0 / 60);
    }
    // The OnDisable and OnDestroy calls so far, and none of them again.
    std::vector<std::string> TakeEnds() {
        std::vector<std::string> ends;
        // ".OnD" matches OnDisable and OnDestroy but not OnEnable. Tags must not contain it
        // themselves.
        for (const std::string& c : calls)
            if (c.find(".OnD") != std::string::npos) ends.push_back(c);
        // Drops the other entries as well, so setup calls can't leak into the next comparison.
        calls.clear();
        return ends;
    }
};

}  // namespace

TEST_F(ObjectModel, LifecycleRunsInOrder) {
    GameObject* go = world.CreateObject("a");
    go->AddComponent<Recorder>();
    Frames(2);  // the second frame holds the first fixed step (0.02 s > 1/60 s)
    // Both calls take effect without a frame between them. Awake and Start don't come again on
    // reactivation, which is why the list below holds one of each but two OnEnable.
    go->SetActive(false);
    go->SetActive(true);
    // The object still lives through the coming frame, but its Update is no longer the first and
    // adds nothing to the log. The final OnDisable and OnDestroy follow at the frame's end.
    world.Destroy(go);
    Frames(1);
    const std::vector<std::string> expected = {"r.Awake",      "r.OnEnable",    "r.Start",     "r.Update",
                                               "r.LateUpdate", "r.FixedUpdate", "r.OnDisable", "r.OnEnable",
                                               "r.OnDisable",  "r.OnDestroy"};
    EXPECT_EQ(calls, expected);
}

TEST_F(ObjectModel, InactiveObjectsWaitForActivationAndRunNoFrameSteps) {
    GameObject* parent = world.CreateObject("p");
    // Switched off before the child exists, so the child's component never sees an active moment
    // and not even Awake may run.
    parent->SetActive(false);
    GameObject* child = world.CreateObject("c", &parent->transform());
    auto* r = child->AddComponent<Recorder>();
    Frames(3);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(r->updates, 0);
    parent->SetActive(true);
    // Awake and OnEnable come from within SetActive itself. Start is absent because it waits for
    // the next frame.
    EXPECT_EQ(calls, (std::vector<std::string>{"r.Awake", "r.OnEnable"}));
    Frames(1);
    EXPECT_EQ(r->updates, 1);
}

TEST_F(ObjectModel, DestroyIsDeferredToTheEndOfTheFrameAndHonoursTheDelay) {
    GameObject* a = world.CreateObject("a");
    GameObject* b = world.CreateObject("b");
    Ref<GameObject> ra = a, rb = b;
    world.Destroy(a);
    EXPECT_TRUE(ra);  // still there until the frame ends
    // 0.5 s is 30 frames of 1/60 s. The checks fall at 29 and 31 frames, so rounding in the summed
    // time can't decide the result.
    world.Destroy(b, 0.5f);
    Frames(1);
    EXPECT_FALSE(ra);
    EXPECT_TRUE(rb);
    Frames(28);  // 29/60 s
    EXPECT_TRUE(rb);
    Frames(2);
    EXPECT_FALSE(rb);
}

namespace {
// Asks for the destroy of another object as it goes.
class TakesAlong : public Recorder {
    AR_COMPONENT(TakesAlong)
  public:
    // Logs before asking, so this object's own entry is in the list whatever the request does. The
    // call is qualified to reach the engine's free function.
    void OnDestroy() override {
        Recorder::OnDestroy();
        Engine::Destroy(other.Get());
    }
};
}  // namespace

TEST_F(ObjectModel, DestroysDueInOneFrameGoInRequestOrder) {
    // The four delays are chosen so that one 0.25 s frame makes three of them due together (0.2,
    // 0.1 and 0) and leaves the 0.3 s one for the second frame, at 0.5 s.
    std::vector<GameObject*> made;
    for (const char* tag : {"late", "early", "now", "later"}) {
        GameObject* go = world.CreateObject(tag);
        go->AddComponent<Recorder>()->tag = tag;
        made.push_back(go);
    }
    world.Destroy(made[0], 0.2f);  // due after "early", asked for first
    world.Destroy(made[1], 0.1f);
    world.Destroy(made[2]);
    world.Destroy(made[3], 0.3f);
    // 0.25 s stays below the 1/3 s cap on a frame's time, so the whole of it counts.
    world.Frame(0.25);
    // Each object is finished, disable then destroy, before the next begins. Sorting by due time
    // would put "early" first and fail here.
    EXPECT_EQ(TakeEnds(), (std::vector<std::string>{"late.OnDisable", "late.OnDestroy", "early.OnDisable",
                                                    "early.OnDestroy", "now.OnDisable", "now.OnDestroy"}));
    world.Frame(0.25);
    EXPECT_EQ(TakeEnds(), (std::vector<std::string>{"later.OnDisable", "later.OnDestroy"}));
}

TEST_F(ObjectModel, AnOnDestroyThatAsksForADestroyHasItDoneTheNextFrame) {
    GameObject* a = world.CreateObject("a");
    GameObject* b = world.CreateObject("b");
    auto* along = a->AddComponent<TakesAlong>();
    along->tag = "a";
    // Set before any destroy, since the OnDestroy of the first object passes this target on.
    along->other = b;
    b->AddComponent<Recorder>()->tag = "b";
    Ref<GameObject> rb = b;
    world.Destroy(a);
    Frames(1);
    EXPECT_EQ(TakeEnds(), (std::vector<std::string>{"a.OnDisable", "a.OnDestroy"}));
    // The request arrived while the frame's destroys were already being carried out. It joins the
    // next frame's, so one frame can't run on through a long chain of such requests.
    EXPECT_TRUE(rb);
    Frames(1);
    EXPECT_FALSE(rb);
    EXPECT_EQ(TakeEnds(), (std::vector<std::string>{"b.OnDisable", "b.OnDestroy"}));
}

namespace {
// Where the marks write. Null outside the one test that uses it, and then a freed mark leaves no
// trace.
std::vector<int>* g_freed = nullptr;
// Says when its object is freed.
class FreeMark : public Component {
    AR_COMPONENT(FreeMark)
  public:
    int id = 0;
    // Uses the destructor, not OnDestroy, because the order under test is that of the memory being
    // freed.
    ~FreeMark() override {
        if (g_freed) g_freed->push_back(id);
    }
};
}  // namespace

// Objects are freed in the order they came to the scene, a destroyed tree's and the whole scene's
// alike, however many trees went before (the scene's list closes the gaps they leave).
TEST_F(ObjectModel, ObjectsAreFreedInTheOrderTheyJoinedTheirScene) {
    std::vector<int> freed;
    g_freed = &freed;
    // A fixed seed gives the same trees and victims on each run, so a failing round can be
    // repeated.
    std::mt19937 rng(11);
    // Kept in creation order and never shortened. Entries whose object has gone stay with a null
    // reference and are skipped, which makes this list the measure for the expected order.
    std::vector<std::pair<Ref<GameObject>, int>> made;  // the object and its mark
    int next = 0;
    auto make = [&](Transform* parent) {
        GameObject* go = world.CreateObject("o", parent);
        // The mark takes the value of next before the line below raises it, so the component and
        // its entry in the list share one number.
        go->AddComponent<FreeMark>()->id = next;
        made.emplace_back(go, next++);
        return go;
    };
    for (int round = 0; round < 40; ++round) {
        for (int i = 0; i < 12; ++i) {
            // Gathered again for each new object, so the one made just before can already serve as
            // a parent.
            std::vector<GameObject*> live;
            for (auto& [r, id] : made)
                if (r) live.push_back(r.Get());
            // About one object in three becomes a root, the rest hang under a random live one.
            // With nothing alive the first test settles it, so the remainder by zero is never
            // reached.
            make(live.empty() || rng() % 3 == 0 ? nullptr : &live[rng() % live.size()]->transform());
        }
        std::vector<GameObject*> live;
        for (auto& [r, id] : made)
            if (r) live.push_back(r.Get());
        // There is always someone to pick: twelve objects were just made and none has been
        // destroyed since.
        GameObject* victim = live[rng() % live.size()];
        // Its tree goes in the order its objects were made in.
        std::vector<int> expected;
        // The victim's own mark is freed too, so this relies on IsChildOf counting an object as
        // its own child. It must be worked out before the destroy, while the references still
        // hold.
        for (auto& [r, id] : made)
            if (r && r->transform().IsChildOf(&victim->transform())) expected.push_back(id);
        freed.clear();
        // Odd rounds destroy at once, even ones at the end of a frame. Both ways must free in the
        // same order.
        if (round % 2)
            world.DestroyImmediate(victim);
        else {
            world.Destroy(victim);
            Frames(1);
        }
        ASSERT_EQ(freed, expected) << "round " << round;
        for (auto& [r, id] : made) {  // the rest stand, each where it was
            if (r) {
                ASSERT_EQ(r->scene(), scene);
            }
        }
    }
    std::vector<int> expected;
    // Walks the survivors backwards, since clearing the whole scene is expected to free the newest
    // first, unlike the single trees above.
    for (auto it = made.rbegin(); it != made.rend(); ++it)
        if (it->first) expected.push_back(it->second);
    freed.clear();
    scene->DestroyAll();
    // Unhooked while the vector still exists, so later teardown has nowhere dead to write.
    g_freed = nullptr;
    EXPECT_EQ(freed, expected);  // the last made first
}

TEST_F(ObjectModel, DelayedDestroyFollowsScaledTime) {
    GameObject* a = world.CreateObject("a");
    Ref<GameObject> ra = a;
    world.Destroy(a, 0.5f);
    // Slowed after the request was made: the delay has to run on scaled time as it passes, not on
    // a due time fixed in real seconds.
    Time::SetTimeScale(0.5f);
    Frames(45);  // 0.375 s of scaled time
    EXPECT_TRUE(ra);
    // 65 frames at half speed make about 0.54 s, past the 0.5 s delay.
    Frames(20);
    EXPECT_FALSE(ra);
}

TEST_F(ObjectModel, RefNullsWhenItsTargetIsDestroyedAndNamesTheFieldOnUse) {
    GameObject* holder = world.CreateObject("holder");
    auto* r = holder->AddComponent<Recorder>();
    GameObject* target = world.CreateObject("target");
    r->other = target;
    EXPECT_EQ(r->other.Get(), target);
    // Goes without waiting for a frame, so the reference must read as null on the very next line.
    world.DestroyImmediate(target);
    EXPECT_FALSE(r->other);
    try {
        (void)r->other->name();
        FAIL() << "dereferencing a null Ref must throw";
    } catch (const SceneFault& e) {
        // The label comes from the field's declaration. Finding it here shows that assigning a
        // target and losing it again left the label in place.
        EXPECT_NE(std::string(e.what()).find("Recorder.other"), std::string::npos) << e.what();
    }
}

TEST_F(ObjectModel, DestroyingAParentTakesItsChildrenAndTheirComponents) {
    GameObject* p = world.CreateObject("p");
    GameObject* c = world.CreateObject("c", &p->transform());
    c->AddComponent<Recorder>()->tag = "child";
    Ref<GameObject> rc = c;
    world.Destroy(p);
    Frames(1);
    EXPECT_FALSE(rc);
    // The reference alone would show that the child is gone. This shows that its component was
    // also told.
    EXPECT_NE(std::find(calls.begin(), calls.end(), "child.OnDestroy"), calls.end());
}

namespace {
// Runs the test's action when its object is destroyed.
class OnDestroyHook : public Component {
    AR_COMPONENT(OnDestroyHook)
  public:
    std::function<void()> action;

  protected:
    void OnDestroy() override {
        if (action) action();
    }
};
}  // namespace

// A destroyed tree is disabled as a whole first; what an OnDestroy on the way down brings to life in
// it (a component enabled or added, an enabled object moved in) is still disabled before it goes.
TEST_F(ObjectModel, WhatAnOnDestroyEnablesInADyingTreeIsDisabledBeforeItGoes) {
    struct Case {
        const char* name;
        // False where the action itself must cause the disable: the grandchild's Recorder then
        // starts silent, and an extra OnDisable can only come from what the action did.
        bool grandEnabled;
        std::function<void(GameObject& child, GameObject& grandchild, GameObject& outsider)> act;
        // The OnDisable and OnDestroy entries expected from the frame that destroys the root.
        std::vector<std::string> ends;
    };
    const std::vector<Case> cases = {
        {"nothing changes",
         true,
         [](GameObject&, GameObject&, GameObject&) {},
         {"root.OnDisable", "child.OnDisable", "grand.OnDisable", "root.OnDestroy", "child.OnDestroy",
          "grand.OnDestroy"}},
        {"a disabled component enabled",
         false,
         [](GameObject&, GameObject& g, GameObject&) { g.GetComponent<Recorder>()->SetEnabled(true); },
         {"root.OnDisable", "child.OnDisable", "root.OnDestroy", "grand.OnDisable", "child.OnDestroy",
          "grand.OnDestroy"}},
        {"a component added",
         false,
         [](GameObject&, GameObject& g, GameObject&) { g.AddComponent<Recorder>()->tag = "added"; },
         {"root.OnDisable", "child.OnDisable", "root.OnDestroy", "added.OnDisable", "child.OnDestroy",
          "grand.OnDestroy", "added.OnDestroy"}},
        {"an enabled object moved in",
         false,
         [](GameObject& c, GameObject&, GameObject& o) { o.transform().SetParent(&c.transform()); },
         {"root.OnDisable", "child.OnDisable", "root.OnDestroy", "out.OnDisable", "child.OnDestroy",
          "grand.OnDestroy", "out.OnDestroy"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        GameObject* root = world.CreateObject("root");
        GameObject* child = world.CreateObject("child", &root->transform());
        GameObject* grand = world.CreateObject("grand", &child->transform());
        GameObject* outsider = world.CreateObject("outsider");
        root->AddComponent<Recorder>()->tag = "root";
        child->AddComponent<Recorder>()->tag = "child";
        Recorder* g = grand->AddComponent<Recorder>();
        g->tag = "grand";
        // Switching it off here logs an OnDisable of its own, which the TakeEnds before the
        // destroy throws away.
        g->SetEnabled(k.grandEnabled);
        outsider->AddComponent<Recorder>()->tag = "out";
        // Added after the root's Recorder, and the expected lists have "root.OnDestroy" ahead of
        // what the action causes. The action then meets a tree whose first disabling is over but
        // whose child and grandchild are still to be destroyed.
        root->AddComponent<OnDestroyHook>()->action = [&k, child, grand, outsider] {
            k.act(*child, *grand, *outsider);
        };
        // Tells the cases apart afterwards: it is null if the outsider was moved in and died with
        // the tree.
        Ref<GameObject> moved = outsider;
        Frames(1);
        TakeEnds();
        world.Destroy(root);
        Frames(1);
        EXPECT_EQ(TakeEnds(), k.ends);
        // In the other cases the outsider survives and must be cleared, or it would still be
        // standing during the next case.
        if (moved) world.Destroy(moved.Get());
        Frames(1);
        TakeEnds();
    }
}

TEST_F(ObjectModel, FindAndComponentLookups) {
    GameObject* root = world.CreateObject("Root");
    GameObject* a = world.CreateObject("A", &root->transform());
    GameObject* b = world.CreateObject("B", &a->transform());
    b->AddComponent<Recorder>()->tag = "b";
    GameObject* hidden = world.CreateObject("Hidden", &root->transform());
    hidden->AddComponent<Recorder>()->tag = "hidden";
    // Depth first below the root the order is A, B, Hidden, so B's Recorder comes before the
    // hidden one even when inactive objects count.
    hidden->SetActive(false);

    EXPECT_EQ(GameObject::Find("B"), b);
    EXPECT_EQ(GameObject::Find("Hidden"), nullptr);  // only active objects are found
    EXPECT_EQ(root->transform().Find("A/B"), &b->transform());
    // A plain name doesn't search deeper: B is a grandchild and needs the path "A/B".
    EXPECT_EQ(root->transform().Find("B"), nullptr);  // a direct child by name
    EXPECT_EQ(root->GetComponentsInChildren<Recorder>(false).size(), 1u);
    EXPECT_EQ(root->GetComponentsInChildren<Recorder>(true).size(), 2u);
    EXPECT_EQ(root->GetComponentInChildren<Recorder>()->tag, "b");

    // The single lookup finds what the list has first, either way: self, then depth first.
    GameObject* c = world.CreateObject("C", &root->transform());
    c->AddComponent<Recorder>()->tag = "c";
    for (bool inactive : {false, true})
        EXPECT_EQ(root->GetComponentInChildren<Recorder>(inactive),
                  root->GetComponentsInChildren<Recorder>(inactive).front());
    // No frame runs after this, so the lookups below must skip a component that is marked but not
    // yet freed. What remains is "hidden" then "c", and just "c" when inactive objects are left
    // out.
    world.Destroy(b->GetComponent<Recorder>());  // marked at once: skipped from now on
    EXPECT_EQ(root->GetComponentInChildren<Recorder>(true)->tag, "hidden");
    EXPECT_EQ(root->GetComponentInChildren<Recorder>(false)->tag, "c");
    // The starting object gets no exception: being inactive itself, its own component is passed
    // over.
    EXPECT_EQ(hidden->GetComponentInChildren<Recorder>(false), nullptr);
}

TEST_F(ObjectModel, WorldPositionsComposeThroughTheTree) {
    GameObject* p = world.CreateObject("p");
    p->transform().SetLocalPosition({10, 0, 0});
    p->transform().SetLocalEulerZ(90);
    p->transform().SetLocalScale({2, 2, 1});
    GameObject* c = world.CreateObject("c", &p->transform());
    c->transform().SetLocalPosition({1, 0, 0});
    // Scale, then turn, then move: (1, 0) doubled is (2, 0), turned by 90 degrees is (0, 2), and
    // moved by (10, 0) is (10, 2).
    EXPECT_NEAR(c->transform().position().x, 10, 1e-5);
    EXPECT_NEAR(c->transform().position().y, 2, 1e-5);
    c->transform().SetPosition({0, 0, 0});
    EXPECT_NEAR(c->transform().position().x, 0, 1e-5);
    EXPECT_NEAR(c->transform().position().y, 0, 1e-5);
    // Up is (0, 1) before the parent's quarter turn and (-1, 0) after it. The parent's scale of 2
    // must not lengthen it.
    EXPECT_NEAR(c->transform().up().x, -1, 1e-5);
}

TEST_F(ObjectModel, FixedStepsFollowScaledTimeWithACapPerFrame) {
    GameObject* go = world.CreateObject("a");
    auto* r = go->AddComponent<Recorder>();
    // This frame also leaves 0.0167 s towards the next fixed step, too little for one of its own.
    Frames(1);  // Start
    const int before = r->fixedUpdates;
    Frames(60);  // one second: fifty 0.02 s steps
    // With that remainder, 1.0167 s hold 50 whole steps of 0.02 s and again leave 0.0167 s over.
    EXPECT_EQ(r->fixedUpdates - before, 50);
    Time::SetTimeScale(0.5f);
    const int half = r->fixedUpdates;
    Frames(60);
    // Half a second of scaled time and the remainder make 0.5167 s, which is 25 steps. The step
    // keeps its length in scaled time and comes less often in real time.
    EXPECT_EQ(r->fixedUpdates - half, 25);
    Time::SetTimeScale(1);
    const int stall = r->fixedUpdates;
    world.Frame(10.0);  // a stall is capped at 1/3 s of frame time
    // 1/3 s and the remainder make 0.35 s, so 17 steps at most. Uncapped, the ten seconds would
    // ask for about 500 steps in one frame.
    EXPECT_LE(r->fixedUpdates - stall, 17);
    EXPECT_NEAR(Time::unscaledDeltaTime(), 1.0f / 3.0f, 1e-6);
}

TEST_F(ObjectModel, RandomRangesAndSeeding) {
    // Seeding the same value twice must replay the same draws, which is what makes a seeded run
    // repeatable.
    Random::Seed(42);
    std::vector<int> first;
    for (int i = 0; i < 20; ++i)
        first.push_back(Random::Range(0, 4));
    Random::Seed(42);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(Random::Range(0, 4), first[static_cast<std::size_t>(i)]);
    int seen[4] = {};
    for (int i = 0; i < 4000; ++i) {
        const int v = Random::Range(0, 4);
        // The whole number range leaves out its upper end, so v can index the four counters. The
        // fractional range below may reach both ends.
        ASSERT_TRUE(v >= 0 && v < 4);
        ++seen[v];
        const float f = Random::Range(-1.0f, 1.0f);
        ASSERT_TRUE(f >= -1.0f && f <= 1.0f);
    }
    // 4000 draws give about 1000 each, so 800 leaves wide room for chance and still catches a
    // lopsided range.
    for (int n : seen)
        EXPECT_GT(n, 800);  // each near a quarter
    // An empty range gives back its lower end.
    EXPECT_EQ(Random::Range(5, 5), 5);
    EXPECT_NE(Random::NewGuid(), Random::NewGuid());
}

namespace {

// The local matrix made afresh from the local values.
Affine2D FreshLocal(const Transform& t) {
    // Depth stays out of the matrix, which is flat. The tests add it up separately along the
    // parents.
    const Vector3 p = t.localPosition(), s = t.localScale();
    return Affine2D::Trs({p.x, p.y}, t.localEulerZ(), {s.x, s.y});
}

// The world matrix composed afresh from the local values, with nothing remembered.
Affine2D Composed(const Transform& t) {
    // The parent's matrix stands on the left, so a point passes through its own local values first
    // and the root's last. The recursion ends at an object without a parent.
    return t.parent() ? Composed(*t.parent()) * FreshLocal(t) : FreshLocal(t);
}

// Exact equality, with no tolerance: the remembered matrix must match a fresh composition, not
// just lie near it. These comparisons still count 0 and -0 as equal.
void ExpectSameMatrix(const Affine2D& got, const Affine2D& want, const std::string& what) {
    EXPECT_EQ(got.a, want.a) << what;
    EXPECT_EQ(got.b, want.b) << what;
    EXPECT_EQ(got.c, want.c) << what;
    EXPECT_EQ(got.d, want.d) << what;
    EXPECT_EQ(got.tx, want.tx) << what;
    EXPECT_EQ(got.ty, want.ty) << what;
}

}  // namespace

TEST_F(ObjectModel, RememberedWorldValuesFollowEveryChangeAboveThem) {
    // Each change is made after the leaf's world values were read (and so remembered); the leaf must
    // then read exactly what a fresh composition of the tree gives.
    struct Tree {
        // Root, mid and leaf form one line of descent. The other one stands apart, as a new parent
        // or a pose to copy.
        GameObject *root, *mid, *leaf, *other;
    };
    const std::vector<std::pair<std::string, std::function<void(Tree&)>>> changes{
        {"root moved",
         [](Tree& t) {
             t.root->transform().SetLocalPosition({3, -2, 5});
         }},
        {"root turned", [](Tree& t) { t.root->transform().SetLocalEulerZ(33); }},
        {"root scaled",
         [](Tree& t) {
             t.root->transform().SetLocalScale({0.5f, 3, 1});
         }},
        {"mid placed in the world",
         [](Tree& t) {
             t.mid->transform().SetPosition({-7, 1, 2});
         }},
        {"mid's rect resized",
         [](Tree& t) {
             // Written straight into the rect, not through a setter of the transform, and it must
             // still be noticed by the leaf below.
             t.mid->transform().Rect().sizeDelta = {300, 40};
         }},
        {"leaf's anchors moved",
         [](Tree& t) {
             t.leaf->transform().Rect().anchorMin = {0, 0};
         }},
        {"mid under another parent",
         [](Tree& t) { t.mid->transform().SetParent(&t.other->transform(), false); }},
        {"mid to the top", [](Tree& t) { t.mid->transform().SetParent(nullptr, false); }},
        {"mid takes another's pose", [](Tree& t) { t.mid->transform().CopyLocalFrom(t.other->transform()); }},
        {"mid's depth changed",
         [](Tree& t) {
             t.mid->transform().SetLocalPosition({1, 2, -4});
         }},
    };
    for (const auto& [what, change] : changes) {
        Tree t;
        t.root = world.CreateObject("root");
        t.root->transform().SetLocalPosition({10, 0, 1});
        t.root->transform().SetLocalEulerZ(90);
        t.root->transform().SetLocalScale({2, 2, 1});
        t.mid = world.CreateObject("mid", &t.root->transform());
        t.mid->transform().MakeRect();
        t.mid->transform().Rect().sizeDelta = {200, 100};
        t.leaf = world.CreateObject("leaf", &t.mid->transform());
        t.leaf->transform().MakeRect();
        // Anchored to mid's far corner, so a new size for mid moves the leaf although nothing of
        // the leaf's own has changed.
        t.leaf->transform().Rect().anchorMin = t.leaf->transform().Rect().anchorMax = {1, 1};
        t.leaf->transform().Rect().anchoredPosition = {4, 5};
        t.other = world.CreateObject("other");
        t.other->transform().SetLocalPosition({-1, 8, 0});
        t.other->transform().SetLocalEulerZ(-20);
        Transform& leaf = t.leaf->transform();
        // Read for the side effect: the values must already be remembered for a stale one to show
        // up later.
        leaf.position();
        leaf.eulerZ();
        t.mid->transform().SetPosition(t.mid->transform().position());  // remembers the root's inverse
        leaf.SetPosition({50, 60, 0});                                  // asked again below, after the change
        // Taken after the last placing, so a different number later can only come from the change.
        const std::uint64_t before = leaf.WorldVersion();

        change(t);
        EXPECT_NE(leaf.WorldVersion(), before) << what;
        ExpectSameMatrix(leaf.LocalToWorld(), Composed(leaf), what);
        float z = 0, turn = 0;
        // Depths and angles simply add up along the parents: a root at 1 and mid at -4 put the
        // leaf at -3 plus its own local depth. Scale doesn't touch depth, and the summed angle
        // isn't wrapped to one turn.
        for (const Transform* a = &leaf; a; a = a->parent()) {
            z += a->localPosition().z;
            turn += a->localEulerZ();
        }
        EXPECT_EQ(leaf.position().z, z) << what;
        EXPECT_EQ(leaf.position().x, Composed(leaf).tx) << what;
        EXPECT_EQ(leaf.position().y, Composed(leaf).ty) << what;
        EXPECT_EQ(leaf.eulerZ(), turn) << what;
        // Placing by world position goes through the parent's remembered inverse, and the same place
        // asked for again after the change is reached again.
        leaf.SetPosition({50, 60, 0});
        // A tolerance is needed here, as the place goes through an inverse and back and picks up
        // rounding.
        EXPECT_NEAR(leaf.position().x, 50, 1e-3) << what;
        EXPECT_NEAR(leaf.position().y, 60, 1e-3) << what;
        const std::uint64_t settled = leaf.WorldVersion();
        EXPECT_EQ(leaf.WorldVersion(), settled) << what << ": reading changes nothing";
        // Clears the tree so that the next change starts from one of its own.
        scene->DestroyAll();
    }
}

TEST_F(ObjectModel, MatricesFollowEveryTurnToTheBit) {
    // Every turn, a turn back to an angle it had, and the two zeros (whose sines differ in sign) must
    // reach the remembered matrices exactly as a fresh composition gives them.
    GameObject* root = world.CreateObject("root");
    GameObject* leaf = world.CreateObject("leaf", &root->transform());
    leaf->transform().SetLocalPosition({1, 2, 0});
    leaf->transform().SetLocalScale({2, 0.5f, 1});
    // Compares raw bits because == calls 0 and -0 equal, and that difference is what this test is
    // after. Copying with memcpy reads the floats as integers without breaking the aliasing rules.
    const auto bits = [](const Affine2D& m) {
        std::array<std::uint32_t, 6> out{};
        const float v[6] = {m.a, m.b, m.c, m.d, m.tx, m.ty};
        std::memcpy(out.data(), v, sizeof v);
        return out;
    };
    struct Step {
        // Named for what changes from the step before. Some steps change only the place or only
        // the angle, so a matrix kept from the previous step would show.
        const char* what;
        float degrees;
        Vector3 at;
    };
    const std::vector<Step> steps{{"turned", 30, {1, 2, 0}},      {"moved", 30, {-4, 3, 0}},
                                  {"turned back", 0, {-4, 3, 0}}, {"to minus zero", -0.0f, {-4, 3, 0}},
                                  {"to zero", 0, {5, 5, 0}},      {"turned again", 30, {5, 5, 0}},
                                  {"half round", -180, {0, 0, 0}}};
    // The leaf is turned first under a resting root. Then the root is turned above a leaf left at
    // -180 degrees, so the second round tests turns that come from above.
    for (Transform* t : {&leaf->transform(), &root->transform()})
        for (const Step& step : steps) {
            const std::string what = t->gameObject().name() + " " + step.what;
            t->SetLocalEulerZ(step.degrees);
            t->SetLocalPosition(step.at);
            // A reader of the world turn (the physics) asks first: the turn kept is then that angle's.
            const float world = leaf->transform().eulerZ();
            const Affine2D::Turn turn = leaf->transform().TurnOf(world), fresh = Affine2D::Turn::Of(world);
            // Compares the bytes of the whole struct, padding included, so a Turn that gained
            // padding could differ here with equal values.
            EXPECT_EQ(std::memcmp(&turn, &fresh, sizeof turn), 0) << what;
            EXPECT_EQ(bits(leaf->transform().LocalToWorld()), bits(Composed(leaf->transform()))) << what;
            // Checks the turned object's own matrix too, which for the root isn't the one read
            // through the leaf just above.
            EXPECT_EQ(bits(t->LocalMatrix()), bits(FreshLocal(*t))) << what;
        }
}

TEST_F(ObjectModel, APoseWatchIsRaisedByEveryChangeThatReachesTheWatchedPose) {
    // root > mid > leaf, and a bystander; the watch is on the leaf, lowered and the leaf read before
    // each change, as a reader does.
    const std::vector<std::pair<std::string, std::function<void(Transform&, Transform&, Transform&)>>>
        raising{
            {"root moved",
             [](Transform& root, Transform&, Transform&) {
                 root.SetLocalPosition({1, 2, 0});
             }},
            {"root turned", [](Transform& root, Transform&, Transform&) { root.SetLocalEulerZ(30); }},
            {"mid scaled",
             [](Transform&, Transform& mid, Transform&) {
                 mid.SetLocalScale({2, 1, 1});
             }},
            {"mid's rect resized",
             [](Transform&, Transform& mid, Transform&) {
                 mid.Rect().sizeDelta = {10, 10};
             }},
            {"leaf placed in the world",
             [](Transform&, Transform&, Transform& leaf) {
                 leaf.SetPosition({7, 7, 0});
             }},
            {"leaf under the root",
             [](Transform& root, Transform&, Transform& leaf) { leaf.SetParent(&root, false); }},
            {"mid to the top", [](Transform&, Transform& mid, Transform&) { mid.SetParent(nullptr, false); }},
        };
    const std::vector<std::pair<std::string, std::function<void(Transform&, Transform&, Transform&)>>> quiet{
        {"only reads",
         [](Transform& root, Transform& mid, Transform& leaf) {
             (void)root.position();
             (void)mid.LocalToWorld();
             (void)leaf.eulerZ();
             (void)leaf.WorldVersion();
         }},
        {"the same place again",
         [](Transform& root, Transform&, Transform& leaf) {
             // Writing back an equal value goes through the setters but changes no pose, so a
             // watch must stay down.
             root.SetLocalPosition(root.localPosition());
             leaf.SetLocalEulerZ(leaf.localEulerZ());
         }},
    };
    // Plays one change on a fresh tree. The last argument says whether the change should raise the
    // watches on the leaf.
    const auto run = [&](const std::string& what, const auto& change, bool raised) {
        GameObject* root = world.CreateObject("root");
        GameObject* mid = world.CreateObject("mid", &root->transform());
        mid->transform().MakeRect();
        GameObject* leaf = world.CreateObject("leaf", &mid->transform());
        leaf->transform().MakeRect();
        leaf->transform().Rect().anchorMin = {1, 1};
        GameObject* bystander = world.CreateObject("bystander");
        // Two watches on one pose: raising one must not use up the signal for the other.
        PoseWatch watch, second;
        watch.Start(leaf->transform());
        second.Start(leaf->transform());
        EXPECT_TRUE(watch.stale) << what << ": a new watch has seen nothing";
        // Lowering the flags comes first and reading the leaf second. That read is what lets the
        // next change raise them again.
        watch.stale = second.stale = false;
        (void)leaf->transform().WorldVersion();
        bystander->transform().SetLocalPosition({5, 5, 5});
        EXPECT_FALSE(watch.stale) << what << ": another object moved";
        change(root->transform(), mid->transform(), leaf->transform());
        EXPECT_EQ(watch.stale, raised) << what;
        EXPECT_EQ(second.stale, raised) << what << " (the second watch)";
        // Looked up after the change, since the change may have given the leaf a new top. Moving
        // this one is certain to reach the leaf.
        Transform* top = &leaf->transform();
        while (top->parent())
            top = top->parent();
        // Not read since: the next change raises nothing more, and nothing is lost either.
        watch.stale = false;
        top->SetLocalPosition({-3, -3, 0});
        // After a raising change the leaf is already out of date, so a second change before a read
        // adds no signal. After a quiet one the earlier read still stands, so this move is the
        // first change and does raise it.
        EXPECT_EQ(watch.stale, !raised) << what << ": changed again before a read";
        // A stopped watch hears nothing; a copy watches nothing.
        second.Stop();
        second.stale = false;
        // Copied from a watch that is running, to show that a copy doesn't take over its place on
        // the leaf.
        PoseWatch copy = watch;
        copy.stale = false;
        watch.stale = false;
        (void)leaf->transform().WorldVersion();
        top->SetLocalEulerZ(-45);
        // The leaf was read again just before, so the turn raises the running watch, while the
        // stopped one and the copy stay down.
        EXPECT_TRUE(watch.stale) << what;
        EXPECT_FALSE(second.stale) << what;
        EXPECT_FALSE(copy.stale) << what;
        scene->DestroyAll();
        world.Frame(1.0 / 60.0);  // the objects go at the end of the frame: the watches outlive them
        // Stopped after its target has gone, so stopping must not depend on the leaf still being
        // there.
        watch.Stop();
    };
    // The two tables run through the same steps and differ only in the result they expect.
    for (const auto& [what, change] : raising)
        run(what, change, true);
    for (const auto& [what, change] : quiet)
        run(what, change, false);
}
