// Instantiate: fresh, independent copies bound inside themselves; all or nothing on a broken prefab.
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "DataTestComponents.h"
#include "TempAssets.h"
#include "harness/ServicedWorld.h"
#include "platform/core/World.h"
#include "platform/data/SceneLoader.h"
#include "platform/data/TreeBuilder.h"

namespace DataTest {
namespace {

// Sets up a world without a scene. Each test calls Load with its own asset root, because some use
// the fixtures and others write temporary files.
class PrefabInstantiate : public ::testing::Test {
  protected:
    void SetUp() override {
        RegisterComponents();
        Journal::Reset();
        world.logEcho = false;
        world.SetSceneLoader([](Scene& s, const std::string& path) { LoadSceneFile(s, path); });
    }
    // The root is set first because assets named in the scene are looked up under it. The build
    // list takes the full file path and holds this one scene, hence index 0.
    Scene& Load(const std::string& root, const std::string& scene) {
        world.Get<Engine::AssetDatabase>().SetRoot(root);
        world.SetBuildList({root + "/" + scene});
        return world.LoadSceneNow(0);
    }
    // Takes names separated by slashes, relative to go, and returns null when there is no such
    // descendant.
    static GameObject* Child(GameObject& go, const std::string& path) {
        Transform* t = go.transform().Find(path);
        return t ? &t->gameObject() : nullptr;
    }

    Harness::ServicedWorld world;
};

TEST_F(PrefabInstantiate, CopiesAreIndependentAndBoundInsideThemselves) {
    Scene& s = Load(FixtureAssets(), "scenes/fields.json");
    GameObject* holder = s.Roots().front();
    const DataTestComp& c = *holder->GetComponent<DataTestComp>();
    // Loading the scene woke its own components. Clearing the count here leaves only the copies to
    // be counted below.
    Journal::Reset();

    // Without a parent the copy becomes the last root of the scene. A Prefab with a component type
    // returns that component of the copy's root, while the plain Prefab<> used further down
    // returns the object.
    DataTestTarget* a = Instantiate(c.targetPrefab);
    DataTestTarget* b = Instantiate(c.targetPrefab, &holder->transform());
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->gameObject().scene(), &s);
    EXPECT_EQ(s.Roots().back(), &a->gameObject());
    EXPECT_EQ(b->transform().parent(), &holder->transform());
    EXPECT_EQ(b->gameObject().name(), "Arrow");

    for (DataTestTarget* copy : {a, b}) {
        GameObject& root = copy->gameObject();
        // The prefab links its root to itself, so each copy has to point at its own root and not
        // at the prefab or the other copy.
        EXPECT_EQ(copy->peer.Get(), copy);
        EXPECT_EQ(copy->tip.Get(), Child(root, "Shaft/Tip"));
        const DataTestComp& tip = *Child(root, "Shaft/Tip")->GetComponent<DataTestComp>();
        EXPECT_EQ(tip.other.Get(), &root);
        EXPECT_EQ(tip.target.Get(), copy);
        // Recorded inside Awake, so it proves the link was already bound at that moment and not
        // just by the time the test looks.
        EXPECT_TRUE(tip.awakeSawTarget);
        EXPECT_EQ(Child(root, "Fletching")->GetComponent<DataTestComp>()->other.Get(),
                  Child(root, "Fletching/Vane"));
    }
    // Three components per copy came to life, after binding.
    EXPECT_EQ(Journal::awakes, 6);

    // The prefab gives 5. Changing one copy to 99 must not show in the other, and destroying the
    // first must not clear the links of the second.
    Child(a->gameObject(), "Shaft/Tip")->GetComponent<DataTestComp>()->count = 99;
    EXPECT_EQ(Child(b->gameObject(), "Shaft/Tip")->GetComponent<DataTestComp>()->count, 5);
    s.Destroy(&a->gameObject());
    EXPECT_EQ(b->peer.Get(), b);

    GameObject* feather = Instantiate(c.prefab, &holder->transform());
    EXPECT_EQ(feather->name(), "Feather");
    EXPECT_EQ(feather->GetComponent<DataTestComp>()->other.Get(), Child(*feather, "Vane"));
}

TEST_F(PrefabInstantiate, ABrokenPrefabLeavesNothingBehind) {
    // Broken fails late on purpose: its root and root component are valid, and only the child's
    // count has text where a number belongs. By then part of the tree may exist and has to be
    // taken down again.
    const std::string root = MakeTempAssets(
        "instantiate-broken",
        {{"scenes/s.json", R"({"objects": [{"name": "Parent"}]})"},
         {"prefabs/Broken.json",
          R"({"name": "B", "components": [{"type": "DataTestTarget"}],
              "children": [{"name": "C", "components": [{"type": "DataTestComp", "count": "many"}]}]})"},
         {"prefabs/Plain.json", R"({"name": "P", "components": [{"type": "DataTestComp"}]})"}});
    Scene& s = Load(root, "scenes/s.json");
    GameObject* parent = s.Roots().front();
    Journal::Reset();

    Prefab<> broken;
    // Stands outside the try block: loading the file succeeds, and the bad field is found only
    // when a copy is built.
    broken.Load(world.Get<Engine::AssetDatabase>(), "prefabs/Broken.json");
    // Null builds at the scene root, the other under Parent. The second pass also shows that an
    // earlier failure does not change the outcome of the next try.
    for (Transform* under : {static_cast<Transform*>(nullptr), &parent->transform()}) {
        try {
            Instantiate(broken, under);
            ADD_FAILURE() << "a broken prefab was built";
        } catch (const SceneFault& e) {
            // Searching backwards from position 0 can match only at the start, so this is a prefix
            // test. The message has to open with the file and the path to the bad value: first
            // child, first component, count.
            EXPECT_EQ(std::string(e.what()).rfind(
                          root + "/prefabs/Broken.json: /children/0/components/0/count: ", 0),
                      0u)
                << e.what();
        }
    }
    // Plain is a valid prefab, but its root carries a DataTestComp. The fault comes from the
    // component type asked for, not from the data.
    Prefab<DataTestTarget> wrongRoot;
    wrongRoot.Load(world.Get<Engine::AssetDatabase>(), "prefabs/Plain.json");
    try {
        Instantiate(wrongRoot, &parent->transform());
        ADD_FAILURE() << "a prefab without the asked-for root component was built";
    } catch (const SceneFault& e) {
        EXPECT_NE(std::string(e.what()).find("has no DataTestTarget component"), std::string::npos)
            << e.what();
    }

    // None of the three tries may leave a root, a child or a woken component. Both test components
    // count their Awake, so an object woken and then removed would still show.
    EXPECT_EQ(s.Roots(), std::vector<GameObject*>{parent});
    EXPECT_EQ(parent->transform().childCount(), 0u);
    EXPECT_EQ(Journal::awakes, 0);
}

// Writes a copy as text: objects in tree order with their pose, components and every field, references
// as paths inside the copy, so that two copies compare equal only when they are the same.
class CopyDump : public ValueVisitor {
  public:
    // The whole walk happens in the constructor, so text is complete as soon as the object exists.
    // The root is held by reference and has to outlive the dump.
    explicit CopyDump(const GameObject& root) : root_(root) { Object(root, 0); }
    std::string text;

  private:
    // Writes the object, then its components, then its children one level deeper. The indent of
    // two spaces per level is part of the text, so the same names nested differently do not
    // compare equal.
    void Object(const GameObject& go, int depth) {
        const Transform& t = go.transform();
        Line(depth, go.name() + " tag=" + go.tag() + " active=" + std::to_string(go.activeSelf()) +
                        " pos=" + V(t.localPosition()) + " rot=" + std::to_string(t.localEulerZ()) +
                        " scale=" + V(t.localScale()));
        if (t.IsRect())
            Line(depth, " rect " + V(t.Rect().anchorMin) + V(t.Rect().anchorMax) + V(t.Rect().pivot) +
                            V(t.Rect().anchoredPosition) + V(t.Rect().sizeDelta));
        for (const auto& c : go.Components()) {
            Line(depth, std::string(" ") + c->TypeName() + " enabled=" + std::to_string(c->Enabled()));
            // Calls back into Enter and the Visit methods below, which append each field to text.
            c->Reflect(*this);
        }
        for (const Transform* child : t.Children())
            Object(child->gameObject(), depth + 1);
    }
    void Line(int depth, const std::string& s) { text += std::string(2 * depth, ' ') + s + "\n"; }
    static std::string V(Vector2 v) { return "(" + std::to_string(v.x) + "," + std::to_string(v.y) + ")"; }
    static std::string V(Vector3 v) {
        return "(" + std::to_string(v.x) + "," + std::to_string(v.y) + "," + std::to_string(v.z) + ")";
    }
    // Names an object by its way up to the root of the copy. From Leafy the path grows to
    // "/Leafy", then "/Kid/Leafy", and at the root it becomes "./Kid/Leafy". The root itself is
    // "."; a component adds its type, as in ".:DataTestTarget".
    std::string PathOf(const Engine::Object* o) const {
        if (!o) return "null";
        const auto* go = dynamic_cast<const GameObject*>(o);
        std::string what;
        if (!go) {
            // Whatever is not a GameObject is taken to be a Component, without a check.
            const auto* c = static_cast<const Component*>(o);
            go = &c->gameObject();
            what = std::string(":") + c->TypeName();
        }
        std::string path;
        for (const Transform* t = &go->transform(); t; t = t->parent()) {
            if (&t->gameObject() == &root_) return "." + path + what;
            path = "/" + t->gameObject().name() + path;
        }
        // The climb passed the top of the tree without meeting the root, so the link leaves the
        // copy. A link to the wrong copy therefore shows up as a difference.
        return "outside" + path + what;
    }
    void Put(const std::string& s) { text += field_ + "=" + s + " "; }

  public:
    // Remembers the name for the Put that follows and turns no field down, so defaults are written
    // too.
    bool Enter(const char* name) override {
        field_ = name;
        return true;
    }
    // Writes the length and hands it back unchanged, so lists keep their size.
    std::size_t BeginList(std::size_t n) override {
        Put("[" + std::to_string(n) + "]");
        return n;
    }
    // The dump takes values out of the components. The Visit methods receive mutable references
    // but must not write to them.
    bool IsReading() const override { return false; }
    // std::to_string prints six decimals, so smaller differences between two copies go unseen.
    void Visit(float& v) override { Put(std::to_string(v)); }
    void Visit(int& v) override { Put(std::to_string(v)); }
    void Visit(bool& v) override { Put(std::to_string(v)); }
    void Visit(std::string& v) override { Put(v); }
    void Visit(Vector2& v) override { Put(V(v)); }
    void Visit(Vector3& v) override { Put(V(v)); }
    void Visit(Color& v) override { Put(V(Vector3{v.r, v.g, v.b}) + std::to_string(v.a)); }
    void Visit(AnimationCurve& v) override {
        std::string keys;
        // Tangents are written along with time and value, since two curves can share their points
        // and still differ in shape.
        for (const auto& k : v.keys())
            keys += V(Vector2{k.time, k.value}) + V(Vector2{k.inTangent, k.outTangent});
        Put(keys);
    }
    void Visit(EventList& v) override {
        std::string entries;
        // Writes both the path text from the data and the object it resolved to, so an entry with
        // the right text but a wrong link is noticed. A missing argument prints as "-", which
        // keeps it apart from an empty one.
        for (const auto& e : v.Entries())
            entries += e.targetPath + ">" + PathOf(e.target.RawObject()) + "." + e.method + "(" +
                       e.argument.value_or("-") + ") label=" + e.target.Label() + ";";
        Put(entries);
    }
    void VisitEnum(int& value, std::span<const char* const>) override { Put(std::to_string(value)); }
    // The label is compared as well as the target, so a copy that links correctly but loses its
    // label still differs.
    void VisitRef(RefBase& ref, const RefBinder&) override {
        Put(PathOf(ref.RawObject()) + " label=" + ref.Label());
    }
    // The sign tells whether the asset behind the path is present: "+" when it is, "-" when there
    // is only the path.
    void VisitPrefab(PrefabBase& p) override { Put(p.path() + (p.asset() ? "+" : "-")); }
    void VisitAsset(AssetBase& a) override { Put(a.path() + (a.IsSet() ? "+" : "-")); }

  private:
    const GameObject& root_;
    std::string field_;
};

// Counts its updates in the order they come.
class PrefabStepper : public Component {
    AR_COMPONENT(PrefabStepper)
  public:
    // Points at a vector owned by the running test. While it is null, updates are not recorded.
    static inline std::vector<const PrefabStepper*>* order = nullptr;

  protected:
    void Update() override {
        if (order) order->push_back(this);
    }
};

// Copies come and go anywhere in the trees, the last child, between siblings, at the roots; the
// behaviours step in tree order all along.
TEST_F(PrefabInstantiate, CopiesStepInTreeOrderWhereverTheyAreMadeAndDestroyed) {
    // The registry refuses a type it already has, and a test body can run more than once in a
    // process when tests are repeated.
    static const bool registered = [] {
        ComponentRegistry::Instance().Register<PrefabStepper>();
        return true;
    }();
    (void)registered;
    const std::string root = MakeTempAssets(
        "instantiate-order", {{"scenes/s.json", R"({"objects": [{"name": "A"}, {"name": "B"}]})"},
                              {"prefabs/Step.json",
                               R"({"name": "Step", "components": [{"type": "PrefabStepper"}],
              "children": [{"name": "Inner", "components": [{"type": "PrefabStepper"}]},
                           {"name": "Off", "active": false, "components": [{"type": "PrefabStepper"}]}]})"}});
    Scene& s = Load(root, "scenes/s.json");
    Prefab<PrefabStepper> step;
    step.Load(world.Get<Engine::AssetDatabase>(), "prefabs/Step.json");
    std::vector<const PrefabStepper*> order;
    PrefabStepper::order = &order;
    // The fixed seed makes every run take the same steps, so a failing round number can be
    // reproduced.
    std::mt19937 rng(5);
    std::vector<Ref<GameObject>> copies;
    for (int round = 0; round < 120; ++round) {
        // Starts from the roots and adds the live copies. A copy made at the root is listed twice,
        // which only makes it a likelier pick. The list is never empty, because the steps below
        // destroy only objects that have a parent, so A and B stay.
        std::vector<GameObject*> places = s.Roots();
        for (auto& c : copies)
            if (c) places.push_back(c.Get());
        GameObject* at = places[rng() % places.size()];
        switch (rng() % 4) {
            case 0:
                copies.emplace_back(&Instantiate(step)->gameObject());
                break;
            case 1: {
                GameObject* copy = &Instantiate(step, &at->transform())->gameObject();
                // Half of the nested copies move to the front, so insertion before existing
                // siblings is covered along with appending.
                if (rng() % 2) copy->transform().SetSiblingIndex(0);
                copies.emplace_back(copy);
                break;
            }
            case 2:
                if (at->scene() == &s && at->transform().parent()) s.Destroy(at);
                break;
            case 3:
                // Waits for the end of the frame, so the object is still in the tree for this
                // round's walk and updates one last time.
                if (at->transform().parent()) world.Destroy(at);
                break;
        }
        // Checked right after the change and before the frame, so a mismatch is pinned on the step
        // that caused it.
        ASSERT_TRUE(world.BehavioursMatchTrees()) << "round " << round;
        std::vector<const PrefabStepper*> walked;  // before the frame: deferred destroys update once more
        // Visits a parent before its children and siblings from first to last. An inactive object
        // ends the descent, so the stepper on "Off" must never appear. A std::function is used
        // because the lambda calls itself.
        std::function<void(const GameObject&)> walk = [&](const GameObject& go) {
            if (!go.activeSelf()) return;
            if (const auto* p = go.GetComponent<PrefabStepper>()) walked.push_back(p);
            for (const Transform* child : go.transform().Children())
                walk(child->gameObject());
        };
        for (const GameObject* r : s.Roots())
            walk(*r);
        // Empties the record so that it holds this round's frame alone when compared with the
        // walk.
        order.clear();
        world.Frame(1.0 / 60);
        ASSERT_EQ(order, walked) << "round " << round;
    }
    PrefabStepper::order = nullptr;
}

// A copy's objects answer activeInHierarchy from where they are made, and the answers remembered for
// the objects around them stay true through copies and destroys.
TEST_F(PrefabInstantiate, CopiesAnswerWhetherTheyAreActiveFromWhereTheyAreMade) {
    const std::string root = MakeTempAssets(
        "instantiate-active",
        {{"scenes/s.json",
          R"({"objects": [{"name": "Off", "active": false, "children": [{"name": "Kid"}]}, {"name": "On"}]})"},
         {"prefabs/Copy.json",
          R"({"name": "Copy", "children": [{"name": "Inner"}, {"name": "Shut", "active": false}]})"}});
    Scene& s = Load(root, "scenes/s.json");
    GameObject* off = s.Roots()[0];
    GameObject* on = s.Roots()[1];
    GameObject* kid = Child(*off, "Kid");
    Prefab<GameObject> copy;
    copy.Load(world.Get<Engine::AssetDatabase>(), "prefabs/Copy.json");
    // Asking is part of the test: the answers given here are the ones that later changes have to
    // refresh.
    ASSERT_FALSE(kid->activeInHierarchy());  // remembered from here on
    ASSERT_TRUE(on->activeInHierarchy());

    // One copy goes under an inactive parent, one under an active parent and one to the root.
    // "Inner" follows the place where its copy was made, while "Shut" is inactive everywhere
    // through its own flag.
    GameObject* hidden = Instantiate(copy, &off->transform());
    GameObject* shown = Instantiate(copy, &on->transform());
    GameObject* loose = Instantiate(copy);
    EXPECT_FALSE(hidden->activeInHierarchy());
    EXPECT_FALSE(Child(*hidden, "Inner")->activeInHierarchy());
    EXPECT_TRUE(shown->activeInHierarchy());
    EXPECT_TRUE(Child(*shown, "Inner")->activeInHierarchy());
    EXPECT_FALSE(Child(*shown, "Shut")->activeInHierarchy());
    EXPECT_TRUE(Child(*loose, "Inner")->activeInHierarchy());
    // Adding a sibling under the same parent must not disturb the answer already given for Kid.
    EXPECT_FALSE(kid->activeInHierarchy());

    // One change above has to reach both Kid, which came with the scene, and the copy made later.
    // "Shut" stays false because its own flag still says so.
    off->SetActive(true);
    EXPECT_TRUE(kid->activeInHierarchy());
    EXPECT_TRUE(Child(*hidden, "Inner")->activeInHierarchy());
    EXPECT_FALSE(Child(*hidden, "Shut")->activeInHierarchy());

    GameObject* inner = Child(*shown, "Inner");
    // Asked once more just before the destroy, so that an answer is remembered for an object about
    // to be freed. shown and inner must not be used afterwards.
    ASSERT_TRUE(inner->activeInHierarchy());
    world.DestroyImmediate(shown);  // out of its parent, then freed
    EXPECT_TRUE(on->activeInHierarchy());
    EXPECT_EQ(on->transform().childCount(), 0u);
    on->SetActive(false);
    // Made under a parent that was switched off after having been active. The copy has to start
    // from the parent's present state and then follow when it is switched on again.
    GameObject* late = Instantiate(copy, &on->transform());
    EXPECT_FALSE(Child(*late, "Inner")->activeInHierarchy());
    on->SetActive(true);
    EXPECT_TRUE(Child(*late, "Inner")->activeInHierarchy());
}

TEST_F(PrefabInstantiate, EveryCopyIsWhatABuildFromTheFileMakes) {
    // Full gives data for every field DataTestComp reflects, and also covers a disabled component
    // left at its defaults, an inactive child with a rect, and a nested prefab with a changed
    // name, a changed position, an added component and an added child. Its targetPrefab names
    // Full.json itself, so a prefab that refers to itself has to load and build too.
    const std::string root = MakeTempAssets(
        "instantiate-template",
        {{"scenes/s.json", R"({"objects": [{"name": "Parent"}]})"},
         {"art/arrow.svg", R"(<svg xmlns="http://www.w3.org/2000/svg" width="4" height="4"></svg>)"},
         {"prefabs/Leaf.json",
          R"({"name": "Leaf", "tag": "Finish", "components": [{"type": "DataTestComp", "other": "Vein", "count": 1}],
              "children": [{"name": "Vein", "scale": [2, 2]}]})"},
         {"prefabs/Full.json",
          R"({"name": "Full", "position": [1, 2, 3], "rotation": 30, "scale": [2, 3],
              "components": [
                {"type": "DataTestComp", "speed": 2.5, "count": -7, "flag": true, "title": "bow",
                 "aim": [0.5, -1], "spot": [4, 5], "tint": "#FF000080", "glow": [0.25, 0.5, 0.75],
                 "mode": "Fly", "numbers": [1, 2, 3],
                 "slots": [{"Size": 2, "offset": [1, 1], "marker": "Kid", "weights": [0.5, 0.25]}, {"Size": 3}],
                 "other": "Kid", "target": ".", "anchor": "Kid/Leafy/Vein",
                 "prefab": "prefabs/Leaf.json", "targetPrefab": "prefabs/Full.json", "sprite": "art/arrow.svg",
                 "curve": [[0, 0], [1, 2, 0.5, -0.5]],
                 "onFire": [{"target": ".", "component": "DataTestTarget", "method": "Ping"},
                            {"target": "Kid", "component": "DataTestTarget", "method": "Say", "arg": "loose"}]},
                {"type": "DataTestTarget", "peer": "Kid", "tip": "Kid/Leafy"},
                {"type": "DataTestComp", "enabled": false}],
              "children": [
                {"name": "Kid", "components": [{"type": "DataTestTarget", "peer": "."}],
                 "children": [{"prefab": "prefabs/Leaf.json", "name": "Leafy", "position": [-1, 0],
                               "components": [{"type": "DataTestTarget", "tip": "Kid"}],
                               "children": [{"name": "Extra"}]}]},
                {"name": "Panel", "active": false,
                 "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "pivot": [0, 1],
                          "anchoredPosition": [10, -20], "sizeDelta": [-40, 30]}}]})"}});
    Scene& s = Load(root, "scenes/s.json");
    GameObject* parent = s.Roots().front();
    Engine::AssetDatabase& assets = world.Get<Engine::AssetDatabase>();
    Prefab<DataTestTarget> full;
    full.Load(assets, "prefabs/Full.json");

    // The build straight from the file, under construction as Instantiate leaves it before waking it.
    Engine::BuildSession session{assets, {}};
    // Built under the same parent as the copies below, so that place makes no difference between
    // them.
    GameObject* built = Engine::BuildPrefab(session, *full.asset(), s, &parent->transform(), true);
    // This build is not awake while the copies are. The dumps can still be equal because what
    // Awake records is not among the reflected fields.
    const std::string expected = CopyDump(*built).text;
    // Two dumps that both lacked a link would compare equal, so one known link is checked first.
    // The target "." resolves to the root, which prints as "." followed by the component type, and
    // the label names the owning component and field.
    ASSERT_NE(expected.find("target=.:DataTestTarget label=DataTestComp.target"), std::string::npos)
        << expected;
    for (int i = 0; i < 3; ++i) {  // the first makes the template, the others copy it again
        GameObject& copy = Instantiate(full, &parent->transform())->gameObject();
        // Parent and the earlier copies lie outside the dumped root, so the growing number of
        // siblings does not change the text.
        EXPECT_EQ(CopyDump(copy).text, expected) << "copy " << i;
    }
}

}  // namespace
}  // namespace DataTest
