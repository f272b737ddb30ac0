// Instantiate: fresh, independent copies bound inside themselves; all or nothing on a broken prefab.
#include <gtest/gtest.h>

#include "DataTestComponents.h"
#include "TempAssets.h"
#include "harness/ServicedWorld.h"
#include "platform/core/World.h"
#include "platform/data/SceneLoader.h"

namespace DataTest {
namespace {

class PrefabInstantiate : public ::testing::Test {
  protected:
    void SetUp() override {
        RegisterComponents();
        Journal::Reset();
        world.logEcho = false;
        world.SetSceneLoader([](Scene& s, const std::string& path) { LoadSceneFile(s, path); });
    }
    Scene& Load(const std::string& root, const std::string& scene) {
        world.Get<Engine::AssetDatabase>().SetRoot(root);
        world.SetBuildList({root + "/" + scene});
        return world.LoadSceneNow(0);
    }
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
    Journal::Reset();

    DataTestTarget* a = Instantiate(c.targetPrefab);
    DataTestTarget* b = Instantiate(c.targetPrefab, &holder->transform());
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->gameObject().scene(), &s);
    EXPECT_EQ(s.Roots().back(), &a->gameObject());
    EXPECT_EQ(b->transform().parent(), &holder->transform());
    EXPECT_EQ(b->gameObject().name(), "Arrow");

    for (DataTestTarget* copy : {a, b}) {
        GameObject& root = copy->gameObject();
        EXPECT_EQ(copy->peer.Get(), copy);
        EXPECT_EQ(copy->tip.Get(), Child(root, "Shaft/Tip"));
        const DataTestComp& tip = *Child(root, "Shaft/Tip")->GetComponent<DataTestComp>();
        EXPECT_EQ(tip.other.Get(), &root);
        EXPECT_EQ(tip.target.Get(), copy);
        EXPECT_TRUE(tip.awakeSawTarget);
        EXPECT_EQ(Child(root, "Fletching")->GetComponent<DataTestComp>()->other.Get(),
                  Child(root, "Fletching/Vane"));
    }
    // Three components per copy came to life, after binding.
    EXPECT_EQ(Journal::awakes, 6);

    Child(a->gameObject(), "Shaft/Tip")->GetComponent<DataTestComp>()->count = 99;
    EXPECT_EQ(Child(b->gameObject(), "Shaft/Tip")->GetComponent<DataTestComp>()->count, 5);
    s.Destroy(&a->gameObject());
    EXPECT_EQ(b->peer.Get(), b);

    GameObject* feather = Instantiate(c.prefab, &holder->transform());
    EXPECT_EQ(feather->name(), "Feather");
    EXPECT_EQ(feather->GetComponent<DataTestComp>()->other.Get(), Child(*feather, "Vane"));
}

TEST_F(PrefabInstantiate, ABrokenPrefabLeavesNothingBehind) {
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
    broken.Load(world.Get<Engine::AssetDatabase>(), "prefabs/Broken.json");
    for (Transform* under : {static_cast<Transform*>(nullptr), &parent->transform()}) {
        try {
            Instantiate(broken, under);
            ADD_FAILURE() << "a broken prefab was built";
        } catch (const SceneFault& e) {
            EXPECT_EQ(std::string(e.what()).rfind(
                          root + "/prefabs/Broken.json: /children/0/components/0/count: ", 0),
                      0u)
                << e.what();
        }
    }
    Prefab<DataTestTarget> wrongRoot;
    wrongRoot.Load(world.Get<Engine::AssetDatabase>(), "prefabs/Plain.json");
    try {
        Instantiate(wrongRoot, &parent->transform());
        ADD_FAILURE() << "a prefab without the asked-for root component was built";
    } catch (const SceneFault& e) {
        EXPECT_NE(std::string(e.what()).find("has no DataTestTarget component"), std::string::npos)
            << e.what();
    }

    EXPECT_EQ(s.Roots(), std::vector<GameObject*>{parent});
    EXPECT_EQ(parent->transform().childCount(), 0u);
    EXPECT_EQ(Journal::awakes, 0);
}

}  // namespace
}  // namespace DataTest
