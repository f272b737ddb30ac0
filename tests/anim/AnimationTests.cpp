// The clip player: clip files, timing against frames, layers, properties on target paths, events
// through the component registry, and broken bindings.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "harness/ServicedWorld.h"
#include "platform/anim/Animation.h"
#include "platform/anim/AnimationSystem.h"
#include "platform/core/GameObject.h"
#include "platform/core/Ref.h"
#include "platform/core/World.h"
#include "platform/data/AssetDatabase.h"
#include "platform/data/ComponentRegistry.h"
#include "platform/render/Canvas.h"
#include "platform/render/Image.h"
#include "platform/render/Text.h"

namespace {

using namespace Engine;

// Runs the Animation player in a test world, in fixed frames of 1/60 s, and compares what it
// leaves behind: transforms, colours, log lines and this journal. Clips are built from JSON text
// in the test, and their events reach the probe component by method name through the component
// registry. The probe writes a line here for each call, so the order of the lines is the order in
// which players and events ran. The fixture empties the journal and makes a fresh world with a
// small object tree before each test.
std::vector<std::string> journal;
// What ClipEventProbe::Meddle hides and destroys.
GameObject* meddleHide = nullptr;
// Both pointers are plain and null until a test sets them. Their objects belong to that test's
// world, so a later test that uses Meddle must set both again first.
GameObject* meddleDestroy = nullptr;

class ClipEventProbe : public Component {
    AR_COMPONENT(ClipEventProbe)
  public:
    // The frame number in the line lets a test check the exact frame of an event, not just that it
    // came.
    void Ping() { journal.push_back("Ping@" + std::to_string(Time::frameCount())); }
    void Say(std::string s) { journal.push_back("Say:" + s); }
    // Stops the player from inside one of its own events, while the pass over the players is under
    // way. The object must carry an Animation, since the result of GetComponent is used without a
    // check.
    void Stopper() {
        journal.push_back("Stopper");
        GetComponent<Animation>()->Stop();
    }
    // Hides one object and destroys another in the middle of the pass. The line is written first,
    // so it stands before whatever the two changes might bring about.
    void Meddle() {
        journal.push_back("Meddle");
        meddleHide->SetActive(false);
        World::Current().Destroy(meddleDestroy);
    }
};

// The fixture calls this before every test, but the registry is one instance for the whole
// process; the flag keeps the registration to a single time. A new probe method must be added to
// this chain before a clip can name it.
void RegisterProbe() {
    static bool done = false;
    if (done) return;
    done = true;
    ComponentRegistry::Instance()
        .Register<ClipEventProbe>()
        .Method("Ping", &ClipEventProbe::Ping)
        .Method("Say", &ClipEventProbe::Say)
        .Method("Stopper", &ClipEventProbe::Stopper)
        .Method("Meddle", &ClipEventProbe::Meddle);
}

// The JSON carries no name for the clip; the player's lookup works by the file name in the path,
// so Clip("Slide", ...) is what Play("Slide") finds. The same path appears in error messages, as
// in "anim/Half.json: /curves/0/path". Broken text throws a SceneFault here, before any player
// sees it.
Asset<AnimationClip> Clip(const std::string& name, const std::string& json) {
    const std::string path = "anim/" + name + ".json";
    return Asset<AnimationClip>(std::make_shared<AnimationClip>(AnimationClip::FromText(json, path, path)),
                                path);
}

// A one-curve clip of local x from 0 to 100 over `seconds`, linear.
std::string LinearX(const std::string& path, float seconds, int layer = 0, const char* wrap = "Once") {
    // Both tangents of both keys equal the slope of the straight line between them, which makes
    // the curve linear. For 0.5 s the slope is 200, so the value at 0.25 s is 50; for 4 s it is
    // 25, so at 0.5 s it is 12.5. `seconds` must not be 0.
    const float slope = 100 / seconds;
    return R"({"wrapMode": ")" + std::string(wrap) + R"(", "layer": )" + std::to_string(layer) +
           R"(, "curves": [{"path": ")" + path + R"(", "property": "localPosition.x", "keys": [[0, 0, )" +
           std::to_string(slope) + ", " + std::to_string(slope) + "], [" + std::to_string(seconds) +
           ", 100, " + std::to_string(slope) + ", " + std::to_string(slope) + "]]}]}";
}

// Root, Child and Leaf form one chain, so a curve path is empty for the player's own object,
// "Child" one level down and "Child/Leaf" two levels down when the player sits on Root.
class AnimationTest : public ::testing::Test {
  protected:
    AnimationTest() {
        RegisterProbe();
        journal.clear();
        world.logEcho = false;
        // One scene name and a loader that does nothing give an empty scene to create objects in.
        // The list and the loader must be in place before scene 0 is loaded.
        world.SetBuildList({"(code)"});
        world.SetSceneLoader([](Scene&, const std::string&) {});
        world.LoadSceneNow(0);
        root = world.CreateObject("Root");
        child = world.CreateObject("Child", &root->transform());
        grandchild = world.CreateObject("Leaf", &child->transform());
    }

    // Adds a player to Root that starts only on Play. Switching playAutomatically off after
    // AddComponent is early enough, because a player without a default clip starts nothing when it
    // is added. The world owns the component, so the reference holds as long as Root lives.
    Animation& Player(std::vector<Asset<AnimationClip>> clips) {
        auto* a = root->AddComponent<Animation>();
        a->playAutomatically = false;
        a->clips = std::move(clips);
        return *a;
    }
    // The first frame after Play shows time 0, so n frames bring a clip to (n - 1) / 60 s: 31
    // frames reach 0.5 s.
    void RunFrames(int n) {
        for (int i = 0; i < n; ++i)
            world.Frame(1.0 / 60.0);
    }
    // Gathers every error logged in this world up to now, not just those since the last call, so
    // the expected counts in a test add up.
    std::vector<std::string> Errors() {
        std::vector<std::string> out;
        for (const auto& l : world.logLines())
            if (l.level == LogLevel::Error) out.push_back(l.text);
        return out;
    }

    Harness::ServicedWorld world;
    // Initialised from `world`, so it must stay declared after it. Both exist before the
    // constructor's body creates the first object.
    AnimationSystem& system = world.Add<AnimationSystem>();
    GameObject* root = nullptr;
    GameObject* child = nullptr;
    GameObject* grandchild = nullptr;
};

TEST(AnimationClipFile, BrokenClipsNameTheFileAndTheJsonPath) {
    struct Case {
        const char* json;
        const char* message;
    };
    // Each message names the exact place of the fault. In the second case the third key repeats
    // the time 0.5, so the path ends in keys/2/0: key 2, element 0, its time. Some messages stop
    // early, because only the beginning is compared.
    const Case cases[] = {
        {R"({"curves": [{"path": "A", "property": "colour", "keys": [[0, 1]]}]})",
         "anim/c.json: /curves/0/property: unknown property 'colour' (localPosition.x, "},
        {R"({"curves": [{"property": "alpha", "keys": [[0, 1], [0.5, 0], [0.5, 1]]}]})",
         "anim/c.json: /curves/0/keys/2/0: key times must increase"},
        {R"({"curves": [{"property": "alpha", "keys": [[0, "x"]]}]})",
         "anim/c.json: /curves/0/keys/0/1: expected a number, got a string"},
        {R"({"curves": [{"property": "alpha", "keys": [[-1, 0]]}]})",
         "anim/c.json: /curves/0/keys/0/0: a time must"},
        {R"({"curves": [{"property": "alpha", "keys": []}]})",
         "anim/c.json: /curves/0/keys: a curve needs at least"},
        {R"({"curves": [{"property": "alpha", "key": [[0, 1]]}]})",
         "anim/c.json: /curves/0/key: unknown key 'key'"},
        {R"({"wrapMode": "PingPong", "events": [{"time": 0, "function": "F"}]})",
         "anim/c.json: /wrapMode: unknown wrap mode 'PingPong' (Once, Loop)"},
        {R"({"events": [{"time": 0.1}]})", "anim/c.json: /events/0: an event needs a \"function\""},
        {R"({"events": [{"time": 0.1, "function": "F", "arg": 3}]})",
         "anim/c.json: /events/0/arg: expected a string, got a number"},
        {R"({"wrapMode": "Loop", "curves": [{"property": "alpha", "keys": [[0, 1]]}]})",
         "anim/c.json: /wrapMode: a looping clip needs a key or event after time 0"},
        {R"({"layer": 1.5, "events": [{"time": 0, "function": "F"}]})",
         "anim/c.json: /layer: expected a whole"},
        {R"({})", "anim/c.json: /: a clip needs curves or events"},
        {R"([1])", "anim/c.json: /: expected a clip (an object), got an array"},
        {R"({"curves": [})", "anim/c.json: invalid JSON at byte"},
    };
    // Both checks in the loop are non-fatal, so one wrong case does not hide those after it. Text
    // that parses without a fault counts as a failure as well.
    for (const Case& c : cases) {
        try {
            AnimationClip::FromText(c.json, "anim/c.json", "anim/c.json");
            ADD_FAILURE() << "accepted: " << c.json;
        } catch (const SceneFault& e) {
            // rfind with start position 0 can match only at the very beginning, which makes this a
            // test for a prefix.
            EXPECT_EQ(std::string(e.what()).rfind(c.message, 0), 0u) << e.what();
        }
    }
}

TEST(AnimationClipFile, TheShippedTransitionClipsLoad) {
    // The path is put together at compile time from the fixtures directory and leads two levels up
    // to the real assets, so this test fails when those files are renamed or their length or wrap
    // mode changes.
    AssetDatabase assets(AR_TEST_FIXTURES "/../../assets");
    for (const char* name : {"Transition_UI_Open", "Transition_UI_Close"}) {
        const auto clip = assets.Load<AnimationClip>(std::string("anim/") + name + ".json");
        EXPECT_EQ(clip->name, name);
        EXPECT_NEAR(clip->length, 0.5f, 1e-6);
        EXPECT_EQ(clip->wrapMode, ClipWrapMode::Once);
    }
}

TEST_F(AnimationTest, AClipShowsItsFirstKeyAtOnceAndStopsOnItsLastKey) {
    Animation& a = Player({Clip("Slide", LinearX("", 0.5f))});
    // Values the clip never produces at its start: x must jump from -7 to 0 in the first frame,
    // while the 3 in y shows that the other channel is left alone.
    root->transform().SetLocalPosition({-7, 3, 0});
    ASSERT_TRUE(a.Play("Slide"));
    EXPECT_TRUE(a.IsPlaying());
    RunFrames(1);  // the start frame: time 0
    EXPECT_FLOAT_EQ(root->transform().localPosition().x, 0);
    EXPECT_FLOAT_EQ(root->transform().localPosition().y, 3);  // only the animated channel is written
    RunFrames(15);                                            // 0.25 s
    EXPECT_NEAR(root->transform().localPosition().x, 50, 1e-3);
    RunFrames(14);  // 29 frames after the start: one short of 0.5 s
    EXPECT_TRUE(a.IsPlaying("Slide"));
    // The 30th frame after the start reaches 0.5 s, the clip's length. The player writes the last
    // key and only then counts as stopped, so the value is exactly 100 and not the one of the
    // frame before.
    RunFrames(1);
    EXPECT_FALSE(a.IsPlaying());
    EXPECT_FLOAT_EQ(root->transform().localPosition().x, 100);  // exactly the last key
    RunFrames(5);
    EXPECT_FLOAT_EQ(root->transform().localPosition().x, 100);  // the pose stays
}

TEST_F(AnimationTest, PlayStopsTheSameLayerOnlyAndTheHigherLayerIsAppliedLast) {
    Animation& a = Player({Clip("A", LinearX("Child", 1)), Clip("B", LinearX("Child", 2)),
                           Clip("Over", LinearX("Child", 4, 1)), Clip("Leaf", LinearX("Child/Leaf", 1, 2))});
    // Over is started before A on purpose: if the later start decided who writes last, Child would
    // stand at A's 50. The leaf's value is a local position, so what moves Child does not touch
    // it.
    a.Play("Over");
    a.Play("A");
    a.Play("Leaf");
    RunFrames(31);  // A at 0.5 s (50), Over at 0.5 s (12.5): Over's layer is higher and wins
    EXPECT_NEAR(child->transform().localPosition().x, 12.5f, 1e-3);
    EXPECT_NEAR(grandchild->transform().localPosition().x, 50, 1e-3);

    a.Play("A");  // already playing: goes on, no rewind
    EXPECT_NEAR(a.Time("A"), 0.5, 1e-6);
    a.Play("B");  // replaces A on layer 0; Over and Leaf go on
    EXPECT_FALSE(a.IsPlaying("A"));
    EXPECT_TRUE(a.IsPlaying("B"));
    EXPECT_TRUE(a.IsPlaying("Over"));
    EXPECT_TRUE(a.IsPlaying("Leaf"));

    // An unknown name returns false, logs one error with the clips the player does have, in the
    // order of its list, and leaves the running clips alone.
    EXPECT_FALSE(a.Play("Missing"));
    EXPECT_TRUE(a.IsPlaying("B"));
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_EQ(Errors()[0], "Animation on 'Root': no clip named 'Missing' (clips: A, B, Over, Leaf)");

    // With a name, Stop ends that clip alone; without one it ends B and Leaf together, whatever
    // their layers.
    a.Stop("Over");
    EXPECT_FALSE(a.IsPlaying("Over"));
    a.Stop();
    EXPECT_FALSE(a.IsPlaying());
}

// One clip covers each kind of property once, with a single key per curve, so each value is
// constant and can be checked exactly. Alpha is asked of an Image on one object and of a Text on
// the other, as both can be faded.
TEST_F(AnimationTest, EveryPropertyReachesItsTarget) {
    Transform& canvas = world.CreateObject("Canvas")->transform();
    canvas.gameObject().AddComponent<Canvas>();
    GameObject* ui = world.CreateObject("Panel", &canvas);
    ui->transform().MakeRect();
    GameObject* bar = world.CreateObject("Bar", &ui->transform());
    bar->transform().MakeRect();
    GameObject* label = world.CreateObject("Label", &ui->transform());
    label->transform().MakeRect();
    auto* image = bar->AddComponent<Image>();
    auto* text = label->AddComponent<Text>();
    auto* a = ui->AddComponent<Animation>();
    // The paths "." and "" both mean the player's own object. MakeRect matters for the position
    // curves: on a rect, x and y go to the anchored position, while z stays the local one.
    a->clips = {Clip("All", R"({"curves": [
        {"path": ".", "property": "localPosition.y", "keys": [[0, 10]]},
        {"path": "", "property": "localPosition.z", "keys": [[0, -2]]},
        {"path": "Bar", "property": "localScale.x", "keys": [[0, 2]]},
        {"path": "Bar", "property": "localScale.y", "keys": [[0, 3]]},
        {"path": "Bar", "property": "localScale.z", "keys": [[0, 4]]},
        {"path": "Bar", "property": "rotation", "keys": [[0, 45]]},
        {"path": "Bar", "property": "fillAmount", "keys": [[0, 0.25]]},
        {"path": "Bar", "property": "alpha", "keys": [[0, 0.5]]},
        {"path": "Label", "property": "alpha", "keys": [[0, 0.2]]},
        {"path": "Label", "property": "localPosition.x", "keys": [[0, 30]]}]})")};
    a->Play("All");
    RunFrames(1);
    EXPECT_FLOAT_EQ(ui->transform().anchoredPosition().y, 10);  // UI objects move by their anchored position
    EXPECT_FLOAT_EQ(ui->transform().localPosition().z, -2);
    EXPECT_EQ(bar->transform().localScale(), (Vector3{2, 3, 4}));
    EXPECT_FLOAT_EQ(bar->transform().localEulerZ(), 45);
    EXPECT_FLOAT_EQ(image->fillAmount(), 0.25f);
    EXPECT_FLOAT_EQ(image->color().a, 0.5f);
    EXPECT_FLOAT_EQ(image->color().r, 1);  // the other channels stay
    EXPECT_FLOAT_EQ(text->color().a, 0.2f);
    EXPECT_FLOAT_EQ(label->transform().anchoredPosition().x, 30);
    EXPECT_FALSE(a->IsPlaying());  // a clip of length 0 plays one frame
}

TEST_F(AnimationTest, ABrokenBindingIsReportedOnceAndTheRestPlays) {
    // The two broken curves come before the good one, so the 30 degrees on Child prove that a
    // skipped curve does not end the clip.
    Animation& a = Player({Clip("Half", R"({"curves": [
        {"path": "Nobody", "property": "rotation", "keys": [[0, 5]]},
        {"path": "Child", "property": "alpha", "keys": [[0, 0]]},
        {"path": "Child", "property": "rotation", "keys": [[0, 30]]}]})")});
    a.Play("Half");
    RunFrames(1);
    // All keys lie at time 0, so the clip ended in its first frame and this call starts it anew.
    // The errors must still number two, one for each broken curve, and not four.
    a.Play("Half");
    RunFrames(1);
    EXPECT_FLOAT_EQ(child->transform().localEulerZ(), 30);
    EXPECT_EQ(Errors(),
              (std::vector<std::string>{
                  "Animation on 'Root': anim/Half.json: /curves/0/path: no object 'Nobody' below 'Root'; the "
                  "curve is skipped",
                  "Animation on 'Root': anim/Half.json: /curves/1/property: 'Child' has no Image or Text to "
                  "fade; the curve is skipped"}));
}

TEST_F(AnimationTest, EventsCallRegisteredMethodsOnThePlayersObjectWhenTheirTimeIsPassed) {
    root->AddComponent<ClipEventProbe>();
    Animation& a = Player({Clip("Beats", R"({"events": [
        {"time": 0, "function": "Ping"}, {"time": 0.1, "function": "Say", "arg": "mid"},
        {"time": 0.5, "function": "Ping"}, {"time": 0.5, "function": "Nope"}]})")});
    // Taken before Play, this is the number of the frame about to run. The event at time 0 fires
    // in that very frame, and the one at 0.5 s thirty frames later.
    const auto start = world.FrameIndex();
    a.Play("Beats");
    // Ten frames more than the last event needs, so an event that fired twice, or a second report
    // of the unknown method, would show up.
    RunFrames(40);
    EXPECT_EQ(journal, (std::vector<std::string>{"Ping@" + std::to_string(start), "Say:mid",
                                                 "Ping@" + std::to_string(start + 30)}));
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_EQ(
        Errors()[0],
        "Animation on 'Root': anim/Beats.json: /events/3/function: no component on 'Root' registers a method "
        "'Nope'");
}

TEST_F(AnimationTest, ALoopingClipFiresItsEventsEveryRoundAndAnEventMayStopThePlayer) {
    root->AddComponent<ClipEventProbe>();
    Animation& a = Player({Clip("Loop", R"({"wrapMode": "Loop",
        "curves": [{"path": "Child", "property": "localPosition.x", "keys": [[0, 0, 100, 100], [0.25, 25, 100, 100]]}],
        "events": [{"time": 0.1, "function": "Say", "arg": "beat"}]})"),
                           Clip("Stop", R"({"events": [{"time": 0.05, "function": "Stopper"}]})")});
    a.Play("Loop");
    // The clip lasts 0.25 s, or 15 frames, so the beat falls at 0.1, 0.35, 0.6 and 0.85 s. At 1 s
    // the fifth round begins: its time is 0 again, hence the x of 0 and no fifth beat yet.
    RunFrames(1 + 60);  // one second: four rounds
    EXPECT_EQ(journal, (std::vector<std::string>(4, "Say:beat")));
    EXPECT_TRUE(a.IsPlaying("Loop"));
    EXPECT_NEAR(child->transform().localPosition().x, 0, 1e-3);  // back at the start of a round

    a.Play("Stop");  // same layer: the loop stops, then the event stops the player
    // The event is due at 0.05 s, three frames after the start; the rest would show a player that
    // went on after being stopped.
    RunFrames(10);
    EXPECT_EQ(journal.back(), "Stopper");
    EXPECT_FALSE(a.IsPlaying());
}

TEST_F(AnimationTest, PlayAutomaticallyPlaysTheDefaultClipWhenEnabledAndInactivePlayersWait) {
    auto* a = child->AddComponent<Animation>();
    EXPECT_FALSE(a->IsPlaying());  // no default clip yet
    a->clip = Clip("Auto", LinearX("", 1));
    // The default clip was set after the component had been added, so its chance to start by
    // itself had passed. Switching the player off and on gives it another.
    a->SetEnabled(false);
    a->SetEnabled(true);
    EXPECT_TRUE(a->IsPlaying("Auto"));
    RunFrames(31);
    EXPECT_NEAR(child->transform().localPosition().x, 50, 1e-3);
    child->SetActive(false);
    // Half a second hidden would carry the 1 s clip to its end if time went on. Showing the object
    // again also must not rewind it, although the player starts its default clip by itself.
    RunFrames(30);
    child->SetActive(true);
    EXPECT_NEAR(a->Time("Auto"), 0.5, 1e-6);  // hidden players do not advance
    // Without a name Play takes the default clip, and it returns true for a clip that is already
    // running.
    EXPECT_TRUE(a->Play());
}

TEST_F(AnimationTest, PlayersAdvanceInTheOrderOfTheTreesWhateverTheOrderTheyCameIn) {
    // Each player says its name on its first frame; made out of tree order on purpose.
    GameObject* sibling = world.CreateObject("Sibling", &root->transform());
    GameObject* hidden = world.CreateObject("Hidden", &sibling->transform());
    GameObject* other = world.CreateObject("OtherRoot");
    GameObject* going = world.CreateObject("Going", &other->transform());
    const auto say = [](GameObject* go, const std::string& name) {
        // Root is given two players, and one probe serves both of them.
        if (!go->GetComponent<ClipEventProbe>()) go->AddComponent<ClipEventProbe>();
        auto* a = go->AddComponent<Animation>();
        a->playAutomatically = false;
        a->clips = {Clip(name, R"({"events": [{"time": 0, "function": "Say", "arg": ")" + name + R"("}]})")};
        a->Play(name);
    };
    say(other, "other");
    say(grandchild, "leaf");
    say(hidden, "hidden");
    say(sibling, "sibling");
    say(child, "child");
    say(root, "root-1");
    say(going, "going");
    say(root, "root-2");  // a second player on the same object: after the first, before the children
    // Sibling was created after Child; moved to the front, it must now speak before Child and
    // Leaf.
    sibling->transform().SetSiblingIndex(0);
    hidden->SetActive(false);
    // The object is only marked here and is freed at the end of the frame, yet its player must
    // already be silent in the frame that follows.
    world.Destroy(going);
    RunFrames(1);
    EXPECT_EQ(journal, (std::vector<std::string>{"Say:root-1", "Say:root-2", "Say:sibling", "Say:child",
                                                 "Say:leaf", "Say:other"}));
}

TEST_F(AnimationTest, TheOrderFollowsTheTreesAsTheyChangeBetweenFrames) {
    // Each collection starts from the last one's order: moved subtrees, new players, players shown
    // again and a whole row turned round must all land in their places of the walk.
    std::vector<std::pair<Animation*, std::string>> players;
    // Each clip has its one event at time 0 and so a length of 0: it speaks in one frame and is
    // over, which lets `frame` play it again every time.
    const auto make = [&](GameObject* go, const std::string& name) {
        if (!go->GetComponent<ClipEventProbe>()) go->AddComponent<ClipEventProbe>();
        auto* a = go->AddComponent<Animation>();
        a->playAutomatically = false;
        a->clips = {Clip(name, R"({"events": [{"time": 0, "function": "Say", "arg": ")" + name + R"("}]})")};
        players.emplace_back(a, name);
    };
    // Every player says its name once in the frame: the names in the order the players advanced.
    const auto frame = [&] {
        journal.clear();
        for (auto& [a, name] : players)
            a->Play(name);
        RunFrames(1);
        std::string order;
        // Cuts the four characters of "Say:" off each line, which leaves names separated by
        // spaces, with one space at the end.
        for (const std::string& line : journal)
            order += line.substr(4) + " ";
        return order;
    };
    GameObject* a = world.CreateObject("A", &root->transform());
    GameObject* b = world.CreateObject("B", &root->transform());
    GameObject* c = world.CreateObject("C", &b->transform());
    GameObject* d = world.CreateObject("D");
    make(d, "d");
    make(c, "c");
    make(b, "b");
    make(a, "a");
    EXPECT_EQ(frame(), "a b c d ");
    // Child, which has no player, A and B are Root's children in that order. B goes to the front
    // and takes C along: "b c a d".
    b->transform().SetSiblingIndex(0);
    EXPECT_EQ(frame(), "b c a d ");
    d->transform().SetParent(&b->transform(), false);
    EXPECT_EQ(frame(), "b c d a ");
    make(root, "e");  // the root's own component comes before its children
    make(world.CreateObject("F"), "f");
    EXPECT_EQ(frame(), "e b c d a f ");
    // `frame` calls Play on this player all the same, but a hidden one does not advance and so
    // says nothing.
    a->SetActive(false);
    EXPECT_EQ(frame(), "e b c d f ");
    a->SetActive(true);
    a->transform().SetSiblingIndex(0);
    EXPECT_EQ(frame(), "e a b c d f ");

    // A row of players turned round: more moves than a few per player.
    players.clear();
    // The earlier players remain on their objects, but their clips are over and `frame` no longer
    // plays them, so only the row speaks from here on.
    GameObject* row = world.CreateObject("Row");
    std::vector<GameObject*> items;
    std::string forward, backward;
    for (int i = 0; i < 12; ++i) {
        const std::string name = "r" + std::to_string(i);
        items.push_back(world.CreateObject(name, &row->transform()));
        make(items.back(), name);
        forward += name + " ";
        backward = name + " " + backward;
    }
    EXPECT_EQ(frame(), forward);
    // Each item in turn goes to the front, past those moved before it, so r11 ends up first and r0
    // last.
    for (GameObject* item : items)
        item->transform().SetSiblingIndex(0);
    EXPECT_EQ(frame(), backward);
}

TEST_F(AnimationTest, TheKeptListIsWhatANewCollectionFindsAfterAnyChangeOfTheTrees) {
    // Between collections the list is kept while nothing that orders or shows a player changed: after
    // random moves, hides, enables, destroys and new players it must still be what a collection from
    // nothing finds.
    std::mt19937 rng(17);
    // The list must not be empty, since size() - 1 would wrap round to a huge number. The loop
    // keeps enough objects alive for this; for the players it checks the count first.
    const auto pick = [&](auto& v) {
        return v[std::uniform_int_distribution<std::size_t>(0, v.size() - 1)(rng)];
    };
    // Held by Ref: a destroyed object or player is freed at the end of its frame and then reads null.
    std::vector<Engine::Ref<GameObject>> objects{root, child, grandchild};
    std::vector<Engine::Ref<Animation>> players;
    const auto addPlayer = [&](GameObject* go) {
        auto* a = go->AddComponent<Animation>();
        a->playAutomatically = false;
        players.push_back(a);
    };
    for (int i = 0; i < 12; ++i) {
        // Objects 0, 4 and 8 become roots of their own, the others go below a random earlier
        // object. Every second one gets a player, which with Root's makes seven at the start.
        GameObject* parent = i % 4 == 0 ? nullptr : pick(objects).Get();
        objects.push_back(
            world.CreateObject("O" + std::to_string(i), parent ? &parent->transform() : nullptr));
        if (i % 2 == 0) addPlayer(objects.back().Get());
    }
    addPlayer(root);
    for (int step = 0; step < 400; ++step) {
        // Frames run only on every third step, so a destroyed object may be freed already or still
        // wait for the end of its frame. Both kinds must go, or a later change would be made to
        // something that is on its way out.
        std::erase_if(objects,
                      [](const Engine::Ref<GameObject>& go) { return !go || go->IsDestroyRequested(); });
        std::erase_if(players, [](const Engine::Ref<Animation>& a) {
            return !a || a->IsDestroyRequested() || a->gameObject().IsDestroyRequested();
        });
        GameObject* go = pick(objects).Get();
        switch (std::uniform_int_distribution<int>(0, 9)(rng)) {
            case 0:  // hidden now and then, shown again soon
                // A hidden object is always shown again, but a visible one is hidden only on steps
                // divisible by 4. Even odds would leave much of the tree hidden and little for the
                // comparison to find.
                go->SetActive(!go->activeSelf() || step % 4 != 0);
                break;
            case 1:
                if (!players.empty()) {
                    Animation* a = pick(players).Get();
                    a->SetEnabled(!a->Enabled());
                }
                break;
            case 2: {
                GameObject* to = pick(objects).Get();
                // An object cannot go below itself or one of its own descendants, as that would
                // close the tree into a ring.
                if (to != go && !to->transform().IsChildOf(&go->transform()))
                    go->transform().SetParent(&to->transform(), false);
                break;
            }
            case 3:
                go->transform().SetParent(nullptr, false);
                break;
            case 4:
                go->transform().SetSiblingIndex(std::uniform_int_distribution<int>(0, 3)(rng));
                break;
            case 5:
                addPlayer(go);
                break;
            case 6:
                // Only objects without children are destroyed, one per step and only while more
                // than ten are left, so the pool never runs dry.
                if (objects.size() > 10 && go->transform().Children().empty()) world.Destroy(go);
                break;
            case 7:
                objects.push_back(world.CreateObject("N" + std::to_string(step), &go->transform()));
                break;
            case 8:
                if (players.size() > 8) world.Destroy(pick(players).Get());
                break;
            default:  // a change of no player's concern: a component that is no player
                go->AddComponent<ClipEventProbe>()->SetEnabled(step % 2 == 0);
                break;
        }
        if (step % 3 == 0) RunFrames(1);
        // Made anew in each step, so it has no kept list and must collect from nothing.
        AnimationSystem fresh;
        // None of these players has a clip or was told to play, so this list is about who is
        // enabled and shown, not about who is in the middle of a clip.
        const std::vector<Animation*> running = system.Running();
        // Compares the order as well as the members; the walk below gives a set and checks the
        // members only.
        ASSERT_EQ(running, fresh.Running()) << "after step " << step;
        // And what runs is what a plain walk up each player's objects says, whatever moved since the
        // pass last walked them (the players remember their way up).
        std::set<const Animation*> walked;
        for (const Engine::Ref<Animation>& ref : players) {
            const Animation* a = ref.Get();
            if (!a || !a->Enabled() || a->IsDestroyRequested()) continue;
            // One hidden or dying object anywhere on the way up to the root is enough to keep the
            // player out.
            bool shown = true;
            for (const Engine::Transform* t = &a->gameObject().transform(); t && shown; t = t->parent())
                shown = t->gameObject().activeSelf() && !t->gameObject().IsDestroyRequested();
            if (shown) walked.insert(a);
        }
        ASSERT_EQ(std::set<const Animation*>(running.begin(), running.end()), walked)
            << "after step " << step;
    }
}

TEST_F(AnimationTest, AnEventThatHidesOrDestroysALaterPlayerStopsItInTheSameFrame) {
    // An event runs in the middle of the pass: the players after it are asked again before their turn.
    const auto make = [&](GameObject* go, const std::string& name, const std::string& function) {
        go->AddComponent<ClipEventProbe>();
        auto* a = go->AddComponent<Animation>();
        a->playAutomatically = false;
        // Only Say takes an argument, so Meddle's event is written without the "arg" key.
        const std::string arg = function == "Say" ? R"(, "arg": ")" + name + "\"" : "";
        // The second event, at 1 s, makes each round last a second, so nothing comes round again
        // within the four frames of this test.
        a->clips = {Clip(name, R"({"wrapMode": "Loop", "events": [{"time": 0.05, "function": ")" + function +
                                   "\"" + arg + R"(}, {"time": 1, "function": "Ping"}]})")};
        a->Play(name);
    };
    GameObject* first = world.CreateObject("First");
    meddleHide = world.CreateObject("Hidden");
    meddleDestroy = world.CreateObject("Going");
    make(first, "first", "Meddle");
    make(meddleHide, "hidden", "Say");
    make(meddleDestroy, "going", "Say");
    // Until the event is due the three advance together; then only the first speaks.
    RunFrames(2);
    EXPECT_TRUE(journal.empty());
    // The fourth frame stands at 0.05 s, when all three events are due. First was created first
    // and takes its turn first, so the other two are hidden or marked for destruction before they
    // can speak.
    RunFrames(2);
    EXPECT_EQ(journal, (std::vector<std::string>{"Meddle"}));
}

}  // namespace

TEST_F(AnimationTest, PlayersOfOneClipAtDifferentTimesEachShowTheirOwnTime) {
    // The values of a clip's curves are kept for the next player that samples it at the same time:
    // players started together, a frame apart and later, in a tree order that switches between their
    // times, must each show the curves at their own time, round after round.
    const std::string json = R"({"wrapMode": "Loop", "curves": [
        {"path": ".", "property": "localPosition.y", "keys": [[0, 0], [0.6, 0.12], [1.2, 0]]},
        {"path": ".", "property": "localScale.x", "keys": [[0, 1, 2, -1], [0.45, 1.3], [1.2, 1]]}]})";
    // All the players share this one clip, while the reference is parsed separately, so the
    // expected values cannot come from anything kept for the shared one.
    const Asset<AnimationClip> shared = Clip("Bob", json);
    const AnimationClip reference = AnimationClip::FromText(json, "anim/Bob.json", "anim/Bob.json");
    struct Bobber {
        GameObject* object;
        Animation* player;
        int startFrame;
    };
    std::vector<Bobber> bobbers;
    // Neighbours in the tree start at different frames, so from one player to the next the time
    // keeps changing and then returning to one sampled before.
    for (const int start : {0, 1, 0, 3, 1, 0}) {
        GameObject* go = world.CreateObject("Bobber" + std::to_string(bobbers.size()));
        auto* a = go->AddComponent<Animation>();
        a->playAutomatically = false;
        a->clips = {shared};
        bobbers.push_back({go, a, start});
    }
    // A round is 1.2 s, or 72 frames, so 100 frames take every player past the end of its first
    // round.
    for (int frame = 0; frame < 100; ++frame) {
        for (Bobber& b : bobbers)
            if (b.startFrame == frame) {
                ASSERT_TRUE(b.player->Play("Bob"));
            }
        RunFrames(1);
        for (std::size_t i = 0; i < bobbers.size(); ++i) {
            const Bobber& b = bobbers[i];
            if (frame < b.startFrame) continue;
            // The player's time is brought back into the round as a double and only then narrowed
            // to float. The comparisons below are exact, so even a value from a neighbouring time
            // would fail.
            const auto at = static_cast<float>(std::fmod(b.player->Time("Bob"), double{reference.length}));
            const Transform& t = b.object->transform();
            ASSERT_EQ(t.localPosition().y, reference.curves[0].curve.Evaluate(at))
                << "frame " << frame << ", " << i;
            ASSERT_EQ(t.localScale().x, reference.curves[1].curve.Evaluate(at))
                << "frame " << frame << ", " << i;
        }
    }
    // Started a frame apart, they are a frame apart.
    EXPECT_NE(bobbers[0].player->Time("Bob"), bobbers[1].player->Time("Bob"));
    EXPECT_EQ(bobbers[0].player->Time("Bob"), bobbers[2].player->Time("Bob"));
}
