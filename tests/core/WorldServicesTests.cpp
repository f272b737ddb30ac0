// The World's services: owned, found by type, freed after the scenes in reverse order of adding; and
// which World is current when Worlds end in any order.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/audio/AudioDevice.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/core/World.h"
#include "platform/net/HttpClient.h"

using namespace Engine;

namespace {

// Global because the entries are written while Worlds are being destroyed and read once they are
// gone.
std::vector<std::string> g_journal;

// The number makes each instance a type of its own, so one template supplies several services to a
// World that takes one of each type.
template <int N>
class Recorded : public Service {
  public:
    explicit Recorded(World& w) : world(w) {}
    ~Recorded() override {
        // What the service sees while it goes: the World is still current, and it is no longer found.
        g_journal.push_back("service " + std::to_string(N) + (world.Find<Recorded>() ? " found" : "") +
                            (&World::Current() == &world ? "" : " (not current)"));
    }
    World& world;
};

class Goodbye : public Component {
    AR_COMPONENT(Goodbye)
  public:
    World* expected = nullptr;
    // Writes plain "OnDestroy name" when all is well and adds a suffix otherwise, so the exact
    // match in the tests also proves that the right World was current and its services were still
    // there.
    void OnDestroy() override {
        g_journal.push_back(std::string("OnDestroy ") + gameObject().name() +
                            (&World::Current() == expected ? "" : " in the wrong World") +
                            (expected->Find<Recorded<1>>() ? "" : " without its services"));
    }
};

void WithScene(World& w, const std::string& object) {
    w.logEcho = false;
    w.SetBuildList({"(code)"});
    w.SetSceneLoader([](Scene&, const std::string&) {});
    w.LoadSceneNow(0);
    // The component learns its World here, after it was added, and needs it only when it is
    // destroyed.
    w.CreateObject(object)->AddComponent<Goodbye>()->expected = &w;
}

TEST(WorldServices, OwnedFoundByTypeAndFreedAfterTheScenesNewestFirst) {
    g_journal.clear();
    {
        World w;
        auto& one = w.Add<Recorded<1>>();
        w.Add<Recorded<2>>();
        w.Add<Recorded<3>>();
        EXPECT_EQ(&w.Get<Recorded<1>>(), &one);
        EXPECT_EQ(w.Find<Recorded<4>>(), nullptr);
        EXPECT_THROW(w.Get<Recorded<4>>(), std::logic_error);
        EXPECT_THROW(w.Add<Recorded<1>>(), std::logic_error);  // one of each type
        // The scene comes after the services but is still torn down before them, as the journal
        // shows.
        WithScene(w, "a");
    }
    // Checked outside the block, since the World's destructor writes the entries.
    EXPECT_EQ(g_journal, (std::vector<std::string>{"OnDestroy a", "service 3", "service 2", "service 1"}));
}

TEST(WorldServices, TheCurrentWorldIsTheNewestAliveWhateverOrderWorldsEndIn) {
    struct Case {
        const char* name;
        bool olderFirst;
    };
    for (const Case& c : {Case{"nested: newer ends first", false}, Case{"older ends first", true}}) {
        SCOPED_TRACE(c.name);
        g_journal.clear();
        EXPECT_FALSE(World::HasCurrent());
        auto a = std::make_unique<World>();
        a->Add<Recorded<1>>();
        a->Add<AudioDevice>(AudioDevice::Mode::Headless);
        auto b = std::make_unique<World>();
        b->Add<Recorded<1>>();
        WithScene(*a, "in a");
        WithScene(*b, "in b");
        EXPECT_EQ(&World::Current(), b.get());
        EXPECT_EQ(AudioDevice::Current(), nullptr);  // B has none; A's is not B's
        // Ending the older World leaves the newer one current; ending the newer one hands the
        // place back to the older, along with its audio device.
        if (c.olderFirst) {
            a.reset();
            EXPECT_EQ(&World::Current(), b.get());
            EXPECT_EQ(AudioDevice::Current(), nullptr);
            b.reset();
        } else {
            b.reset();
            EXPECT_EQ(&World::Current(), a.get());
            EXPECT_EQ(AudioDevice::Current(), &a->Get<AudioDevice>());
            a.reset();
        }
        EXPECT_FALSE(World::HasCurrent());
        // No entry has a suffix, so each World must be the current one during its own teardown,
        // even when A ends while the newer B is alive.
        const std::vector<std::string> a_ends{"OnDestroy in a", "service 1"};
        const std::vector<std::string> b_ends{"OnDestroy in b", "service 1"};
        // The journal holds the World that ended first, whole, followed by the other: the two
        // teardowns don't mix.
        std::vector<std::string> expected = c.olderFirst ? a_ends : b_ends;
        for (const auto& line : c.olderFirst ? b_ends : a_ends)
            expected.push_back(line);
        EXPECT_EQ(g_journal, expected);
    }
}

TEST(WorldServices, TheCurrentHttpClientIsTheNewestAliveWhateverOrderClientsEndIn) {
    auto a = std::make_unique<HttpClient>();
    auto b = std::make_unique<HttpClient>();
    EXPECT_EQ(&HttpClient::Current(), b.get());
    // The older client goes first, so the current one must stay b, and with b gone there must be
    // none rather than a pointer to a.
    a.reset();
    EXPECT_EQ(&HttpClient::Current(), b.get());
    b.reset();
    EXPECT_FALSE(HttpClient::HasCurrent());
}

}  // namespace
