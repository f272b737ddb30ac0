// Event lists: entries bound in data or code run in order through the registry, then code listeners.
#include <gtest/gtest.h>

#include "DataTestComponents.h"
#include "harness/ServicedWorld.h"
#include "platform/core/World.h"
#include "platform/data/SceneLoader.h"

namespace DataTest {
namespace {

// The test framework builds a new fixture for each test, so worlds and scenes are not shared; only
// the static journal is.
class DataEventList : public ::testing::Test {
  protected:
    void SetUp() override {
        RegisterComponents();
        world.logEcho = false;
        world.Get<Engine::AssetDatabase>().SetRoot(FixtureAssets());
        // The loader and the build list must both be in place before LoadSceneNow(0), which takes
        // the list's only entry.
        world.SetSceneLoader([](Scene& s, const std::string& path) { LoadSceneFile(s, path); });
        world.SetBuildList({FixtureAssets() + "/scenes/fields.json"});
        scene = &world.LoadSceneNow(0);
        // Points into the component on the first root, so it is good only while that object lives;
        // the tests here destroy only the second root.
        fire = &scene->Roots()[0]->GetComponent<DataTestComp>()->onFire;
        // Comes last so that lifecycle calls made during the load are not counted.
        Journal::Reset();
    }
    Harness::ServicedWorld world;
    Scene* scene = nullptr;
    EventList* fire = nullptr;
};

// The scene supplies three entries. Shout's has an empty argument, hence the bare colon, and the
// listener comes last although it was added before Invoke.
TEST_F(DataEventList, EntriesRunInOrderWithAndWithoutArgumentThenListeners) {
    fire->AddListener([] { Journal::calls.push_back("listener"); });
    fire->Invoke();
    EXPECT_EQ(Journal::calls,
              (std::vector<std::string>{"Target.Ping", "Target.Say:loose", "Target.Shout:", "listener"}));
}

// Invoke runs once with the target pending and once with it destroyed. Each run leaves just one
// "listener" line, so a dead target neither stops the list nor reaches the journal.
TEST_F(DataEventList, EntriesOfDestroyedTargetsAreSkipped) {
    fire->AddListener([] { Journal::calls.push_back("listener"); });
    GameObject* target = scene->Roots()[1];
    world.Destroy(target);  // pending until the end of the frame: already gone for events
    fire->Invoke();
    world.DestroyImmediate(target);
    fire->Invoke();
    EXPECT_EQ(Journal::calls, (std::vector<std::string>{"listener", "listener"}));
}

TEST_F(DataEventList, AMethodTakingAViewGetsTheWholeArgument) {
    auto& target = *scene->Roots()[1]->GetComponent<DataTestTarget>();
    EventList list;
    // At 32 characters the text exceeds the inline buffer of common std::string implementations,
    // so a view of a dead temporary would be likely to show.
    list.AddEntry(target, "Murmur", "longer than a short string keeps");
    list.Invoke();
    EXPECT_EQ(Journal::calls, (std::vector<std::string>{"Target.Murmur:longer than a short string keeps"}));
}

TEST_F(DataEventList, CodeBindsOnlyRegisteredMethodsAndRemovesListeners) {
    auto& target = *scene->Roots()[1]->GetComponent<DataTestTarget>();
    EventList list;
    list.AddEntry(target, "Say", "hi");
    // Caught by hand because the message is checked too: it lists the registered names
    // alphabetically, not in registration order.
    try {
        list.AddEntry(target, "Pong");
        ADD_FAILURE() << "an unregistered method was bound";
    } catch (const SceneFault& e) {
        EXPECT_NE(
            std::string(e.what()).find("no registered method 'Pong' (registered: Murmur, Ping, Say, Shout)"),
            std::string::npos)
            << e.what();
    }
    // Ping takes no parameter, so giving it an argument is refused.
    EXPECT_THROW(list.AddEntry(target, "Ping", "extra"), SceneFault);

    // The returned handle is what later identifies this listener for removal.
    const auto first = list.AddListener([] { Journal::calls.push_back("first"); });
    list.AddListener([] { Journal::calls.push_back("second"); });
    list.RemoveListener(first);
    list.Invoke();
    list.RemoveAllListeners();
    list.Invoke();
    // The first Invoke gives "Target.Say:hi" and "second", the next only "Target.Say:hi": removing
    // all listeners keeps the entries, and the two refused bindings left none behind.
    EXPECT_EQ(Journal::calls, (std::vector<std::string>{"Target.Say:hi", "second", "Target.Say:hi"}));
}

}  // namespace
}  // namespace DataTest
