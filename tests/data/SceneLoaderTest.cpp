// Scene files into a real World: every field kind, paths, transforms, lifecycle order, Ref labels.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "DataTestComponents.h"
#include "harness/ServicedWorld.h"
#include "platform/core/World.h"
#include "platform/data/PrefabAsset.h"
#include "platform/data/RefNamer.h"
#include "platform/data/SceneLoader.h"

namespace DataTest {
namespace {

class SceneLoad : public ::testing::Test {
  protected:
    void SetUp() override {
        RegisterComponents();
        Journal::Reset();
        world.logEcho = false;
        world.Get<Engine::AssetDatabase>().SetRoot(FixtureAssets());
        // LoadSceneNow passes the build list's path to this function, which has to be in place
        // before a test calls Load.
        world.SetSceneLoader([](Scene& s, const std::string& path) { LoadSceneFile(s, path); });
    }
    Scene& Load(const std::string& relative) {
        world.SetBuildList({FixtureAssets() + "/" + relative});
        return world.LoadSceneNow(0);
    }
    static GameObject* At(Scene& s, const std::string& path) {
        // For "Holder/Child" the slash is at 6: "Holder" is matched against the roots and "Child"
        // goes to Transform::Find. Without a slash, npos makes substr take the whole path as the
        // root's name.
        const auto slash = path.find('/');
        for (GameObject* r : s.Roots()) {
            if (r->name() != path.substr(0, slash)) continue;
            if (slash == std::string::npos) return r;
            Transform* t = r->transform().Find(path.substr(slash + 1));
            // The first root of that name decides: if the rest of the path is not found under it,
            // a later root with the same name is not tried.
            return t ? &t->gameObject() : nullptr;
        }
        return nullptr;
    }
    static std::string NullMessage(const RefBase& ref) {
        try {
            ref.ThrowNull();
        } catch (const SceneFault& e) {
            return e.what();
        }
        // No SceneFault means an empty text, in which the searches below find nothing, so the test
        // fails rather than passing by accident.
        return {};
    }

    // GoogleTest makes a new fixture for each test, so no test sees another's world; objects from
    // Load go when it does.
    Harness::ServicedWorld world;
};

TEST_F(SceneLoad, EveryFieldKindComesFromJson) {
    Scene& s = Load("scenes/fields.json");
    GameObject* holder = At(s, "Holder");
    GameObject* child = At(s, "Holder/Child");
    GameObject* target = At(s, "Target");
    ASSERT_TRUE(holder && child && target);
    const auto comps = holder->GetComponents<DataTestComp>();
    ASSERT_EQ(comps.size(), 2u);
    const DataTestComp& c = *comps[0];

    EXPECT_FLOAT_EQ(c.speed, 2.5f);
    EXPECT_EQ(c.count, -7);
    EXPECT_TRUE(c.flag);
    EXPECT_EQ(c.title, "弓兵");
    EXPECT_EQ(c.aim, (Vector2{0.5f, -1}));
    EXPECT_EQ(c.spot, (Vector3{4, 5, 0}));
    // An alpha of 128 / 255 is about 0.502: a byte scaled by 255 and not a plain half.
    EXPECT_EQ(c.tint, (Color{1, 0, 0, 128 / 255.0f}));
    EXPECT_EQ(c.glow, (Color{0.25f, 0.5f, 0.75f, 1}));
    EXPECT_EQ(c.mode, Mode::Fly);
    EXPECT_EQ(c.numbers, (std::vector<int>{1, 2, 3}));
    ASSERT_EQ(c.slots.size(), 2u);
    EXPECT_EQ(c.slots[0].Size, 2);
    EXPECT_EQ(c.slots[0].offset, (Vector2{1, 1}));
    EXPECT_EQ(c.slots[0].marker.Get(), child);
    EXPECT_EQ(c.slots[0].weights, (std::vector<float>{0.5f}));
    EXPECT_EQ(c.slots[1].Size, 3);
    EXPECT_EQ(c.slots[1].marker.Get(), nullptr);
    EXPECT_EQ(c.other.Get(), child);
    EXPECT_EQ(c.target.Get(), target->GetComponent<DataTestTarget>());
    EXPECT_EQ(c.anchor.Get(), &child->transform());
    EXPECT_EQ(c.prefab.path(), "prefabs/Feather.json");
    ASSERT_TRUE(c.prefab.asset());
    // The asset keeps the parsed JSON, so its root object can be read without placing the prefab
    // in a scene.
    EXPECT_EQ(c.prefab.asset()->root.at("name"), "Feather");
    EXPECT_EQ(c.targetPrefab.path(), "prefabs/Arrow.json");
    ASSERT_TRUE(c.sprite);
    EXPECT_EQ(c.sprite.path(), "art/arrow.svg");
    EXPECT_FLOAT_EQ(c.sprite->width, 64);
    EXPECT_FLOAT_EQ(c.sprite->height, 16);
    ASSERT_EQ(c.curve.keys().size(), 2u);
    EXPECT_EQ(c.curve.keys()[0].inTangent, 0);
    EXPECT_EQ(c.curve.keys()[1].value, 2);
    EXPECT_EQ(c.curve.keys()[1].inTangent, 0.5f);
    EXPECT_EQ(c.curve.keys()[1].outTangent, -0.5f);
    ASSERT_EQ(c.onFire.Entries().size(), 3u);
    EXPECT_EQ(c.onFire.Entries()[1].method, "Say");
    EXPECT_EQ(c.onFire.Entries()[1].argument, "loose");
    // nullopt stands for an entry with no argument, which is not the same as an empty text.
    EXPECT_EQ(c.onFire.Entries()[2].argument, std::nullopt);

    // Absent fields keep their defaults; the same file loads once for every field naming it.
    const DataTestComp& second = *comps[1];
    EXPECT_FALSE(second.Enabled());
    EXPECT_FLOAT_EQ(second.speed, 4);
    EXPECT_EQ(second.count, 11);
    EXPECT_EQ(second.title, "untitled");
    EXPECT_EQ(second.spot, (Vector3{9, 9, 9}));
    // Compares addresses, not contents: both fields share one loaded sprite.
    EXPECT_EQ(second.sprite.Get(), c.sprite.Get());

    EXPECT_EQ(holder->tag(), "Player");
    EXPECT_EQ(holder->transform().localPosition(), (Vector3{1, 2, 3}));
    EXPECT_FLOAT_EQ(holder->transform().localEulerZ(), 45);
    EXPECT_EQ(holder->transform().localScale(), (Vector3{2, 3, 1}));
    EXPECT_EQ(target->GetComponent<DataTestTarget>()->peer.Get(), nullptr);

    GameObject* panel = At(s, "Panel");
    ASSERT_TRUE(panel);
    EXPECT_FALSE(panel->activeSelf());
    ASSERT_TRUE(panel->transform().IsRect());
    const RectData& r = panel->transform().Rect();
    EXPECT_EQ(r.anchorMin, (Vector2{0, 0}));
    EXPECT_EQ(r.anchorMax, (Vector2{1, 1}));
    EXPECT_EQ(r.pivot, (Vector2{0, 1}));
    EXPECT_EQ(r.anchoredPosition, (Vector2{10, -20}));
    EXPECT_EQ(r.sizeDelta, (Vector2{-40, 30}));
}

TEST_F(SceneLoad, LifecycleRunsOnceEverythingIsBound) {
    Scene& s = Load("scenes/fields.json");
    const DataTestComp& c = *At(s, "Holder")->GetComponent<DataTestComp>();
    EXPECT_TRUE(c.awakeSawTarget);
    // The field's default is 11, as the test above shows, so -7 here means Awake ran after the
    // file's value was set.
    EXPECT_EQ(c.awakeSawCount, -7);
    // Holder's two components and Target's wake; the disabled one gets no OnEnable; inactive Panel sleeps.
    EXPECT_EQ(Journal::awakes, 3);
    EXPECT_EQ(Journal::enables, 2);
}

TEST_F(SceneLoad, PathsStartAtTheFileRootsAndTheFirstOfEqualNamesWins) {
    Scene& s = Load("scenes/paths.json");
    // Taken by index, because a lookup by name would lean on the first-of-equal-names rule that
    // this test is to prove.
    GameObject* firstHud = &At(s, "Canvas")->transform().GetChild(0)->gameObject();
    const DataTestComp& player = *At(s, "Player")->GetComponent<DataTestComp>();
    EXPECT_EQ(player.other.Get(), firstHud);
    EXPECT_EQ(player.target.Get(),
              firstHud->transform().GetChild(0)->gameObject().GetComponent<DataTestTarget>());
    // The comparison above would also hold if both sides were null, so the reference has to be
    // shown to be set.
    ASSERT_NE(player.target.Get(), nullptr);
    // Into a prefab placed in the scene, by the names it got there.
    GameObject* enemy = At(s, "Enemy");
    ASSERT_TRUE(enemy);
    EXPECT_EQ(player.anchor.Get(), &At(s, "Enemy/Shaft/Tip")->transform());

    // The placed prefab keeps its own tree and bindings (relative to its root) under the overrides.
    EXPECT_EQ(enemy->transform().localPosition(), (Vector3{5, 6, 0}));
    EXPECT_FALSE(enemy->activeSelf());
    auto* arrow = enemy->GetComponent<DataTestTarget>();
    ASSERT_TRUE(arrow);
    // Inside the prefab paths start at its root, so a prefab can refer to itself without knowing
    // the name it gets in the scene, here Enemy.
    EXPECT_EQ(arrow->peer.Get(), arrow);
    EXPECT_EQ(arrow->tip.Get(), At(s, "Enemy/Shaft/Tip"));
    const DataTestComp& tip = *At(s, "Enemy/Shaft/Tip")->GetComponent<DataTestComp>();
    EXPECT_EQ(tip.other.Get(), enemy);
    EXPECT_EQ(tip.target.Get(), arrow);
    GameObject* fletching = At(s, "Enemy/Fletching");
    ASSERT_TRUE(fletching);
    EXPECT_EQ(fletching->transform().localPosition(), (Vector3{-1, 0, 0}));
    EXPECT_EQ(fletching->GetComponent<DataTestComp>()->other.Get(), At(s, "Enemy/Fletching/Vane"));

    // Components added over the prefab read their paths from the scene's roots.
    const auto onEnemy = enemy->GetComponents<DataTestComp>();
    // Counts the root's own components: the ones on Tip and Fletching belong to children and are
    // not included.
    ASSERT_EQ(onEnemy.size(), 1u);
    EXPECT_EQ(onEnemy[0]->target.Get(), player.target.Get());
    EXPECT_EQ(onEnemy[0]->other.Get(), At(s, "Enemy/Fletching/Vane"));

    // The inactive placed prefab has not woken: only Combo's target and Player's component did.
    EXPECT_EQ(Journal::awakes, 2);
}

TEST_F(SceneLoad, NullReferencesNameTheirField) {
    Scene& s = Load("scenes/fields.json");
    const auto comps = At(s, "Holder")->GetComponents<DataTestComp>();
    // The loader labels references with the component type and field; without the label the
    // message could not tell which of several null references was read.
    EXPECT_NE(NullMessage(comps[1]->target).find("DataTestComp.target"), std::string::npos);
    EXPECT_NE(NullMessage(comps[0]->slots[1].marker).find("DataTestComp.slots[1].marker"), std::string::npos);
    // Reading through a null Ref throws a SceneFault instead of touching a null pointer; the cast
    // marks the unused result as intended.
    EXPECT_THROW((void)comps[1]->target->peer, SceneFault);

    auto* added = At(s, "Target")->AddComponent<DataTestComp>();
    // This component was added by code and did not pass through the loader, so its references get
    // their labels from this call.
    NameRefs(*added);
    EXPECT_NE(NullMessage(added->other).find("DataTestComp.other"), std::string::npos);
}

}  // namespace
}  // namespace DataTest
