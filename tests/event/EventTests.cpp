// Code-side events: member and free listeners, removal by (target, method) and by id, listeners fixed
// when a raise begins, and targets that are destroyed while still listening.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness/ServicedWorld.h"
#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/event/Event.h"

namespace {

using Engine::Event;

// One log for all listeners, in call order. It lives outside them so that a record outlasts a
// listener that is destroyed, and SetUp empties it before each test.
std::vector<std::string> calls;

struct Listener {
    std::string name;
    void Ping() { calls.push_back(name + ".Ping"); }
    void Pong() { calls.push_back(name + ".Pong"); }
    // Takes its argument by value and Shout by const reference; the same event must accept both
    // signatures.
    void Say(std::string s) { calls.push_back(name + ".Say:" + s); }
    void Shout(const std::string& s) { calls.push_back(name + ".Shout:" + s); }
};

// A real component, so its lifetime belongs to a game object and it can be destroyed while it is
// still listening.
class EventProbe : public Engine::Component {
    AR_COMPONENT(EventProbe)
  public:
    void Ping() { calls.push_back("probe.Ping"); }
};

class EventTest : public ::testing::Test {
  protected:
    void SetUp() override { calls.clear(); }
};

TEST_F(EventTest, ListenersRunInOrderAndRemoveByTargetAndMethod) {
    Event<> e;
    Listener a{"a"}, b{"b"};
    e.Add(a, &Listener::Ping);
    e.Add(b, &Listener::Ping);
    // A lambda has no target and method to be found by, so the id is the only way to remove it.
    const auto id = e.Add([] { calls.push_back("free"); });
    e.Add(a, &Listener::Pong);
    e.Add(a, &Listener::Ping);  // twice: Remove takes the last one added
    e.Raise();
    EXPECT_EQ(calls, (std::vector<std::string>{"a.Ping", "b.Ping", "free", "a.Pong", "a.Ping"}));

    calls.clear();
    // Takes the a.Ping added last, so the one at the front keeps its place in the next raise.
    EXPECT_TRUE(e.Remove(a, &Listener::Ping));
    EXPECT_FALSE(e.Remove(b, &Listener::Pong));  // b never listened with Pong
    EXPECT_TRUE(e.Remove(id));
    // An id works once; a second removal finds nothing and reports false.
    EXPECT_FALSE(e.Remove(id));
    e.Raise();
    EXPECT_EQ(calls, (std::vector<std::string>{"a.Ping", "b.Ping", "a.Pong"}));
    // Five were added and two of the four Remove calls succeeded.
    EXPECT_EQ(e.Count(), 3u);
}

TEST_F(EventTest, StringEventsPassTheirArgumentByValueOrReference) {
    Event<std::string> e;
    Listener a{"a"};
    e.Add(a, &Listener::Say);
    e.Add(a, &Listener::Shout);
    e.Add([](const std::string& s) { calls.push_back("free:" + s); });
    e.Raise("hi");
    EXPECT_EQ(calls, (std::vector<std::string>{"a.Say:hi", "a.Shout:hi", "free:hi"}));
    EXPECT_TRUE(e.Remove(a, &Listener::Shout));
    calls.clear();
    e.Raise("again");
    EXPECT_EQ(calls, (std::vector<std::string>{"a.Say:again", "free:again"}));
}

TEST_F(EventTest, TheListenersAreFixedWhenARaiseBegins) {
    Event<> e;
    Listener late{"late"}, victim{"victim"};
    e.Add([&] {
        calls.push_back("first");
        e.Add(late, &Listener::Ping);       // runs from the next raise on
        e.Remove(victim, &Listener::Ping);  // still runs in this raise
    });
    e.Add(victim, &Listener::Ping);
    e.Raise();
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "victim.Ping"}));
    calls.clear();
    // The first listener adds `late` again during this raise, but that copy waits for the next
    // one, so late.Ping appears only once.
    e.Raise();
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "late.Ping"}));
}

TEST_F(EventTest, ADestroyedComponentStopsListeningEvenInTheRaiseThatDestroysIt) {
    Harness::ServicedWorld world;
    world.logEcho = false;
    world.SetBuildList({"(code)"});
    // The loader builds nothing, so the world has a loaded scene to hold the probe without any
    // stage content.
    world.SetSceneLoader([](Engine::Scene&, const std::string&) {});
    world.LoadSceneNow(0);
    Engine::GameObject* go = world.CreateObject("probe");
    auto* probe = go->AddComponent<EventProbe>();

    Event<> e;
    // Added before the probe, so it runs first and the probe is destroyed within the raise that
    // would have called it next.
    e.Add([&] {
        calls.push_back("destroyer");
        world.DestroyImmediate(go);  // the probe's memory is gone before its turn
    });
    e.Add(*probe, &EventProbe::Ping);
    e.Raise();
    EXPECT_EQ(calls, (std::vector<std::string>{"destroyer"}));
    // The dead probe's entry has been dropped as well; only the destroying listener is left.
    EXPECT_EQ(e.Count(), 1u);
}

}  // namespace
