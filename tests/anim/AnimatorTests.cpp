// The sprite animator with a controller from data: transitions on triggers, bools and exit time,
// Play by name, frames on the renderer, clip events, and errors in controller files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/TempAssets.h"
#include "physics/PhysicsTestWorld.h"
#include "platform/anim/Animator.h"
#include "platform/data/ComponentRegistry.h"
#include "platform/render/SpriteRenderer.h"

using Engine::Animator;
using PhysicsTest::TestWorld;

namespace {

// One small valid image stands in for every art file, since the tests tell frames apart by asset
// path and not by picture.
const char* kSvg =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10"><rect width="10" height="10"/></svg>)";

// Receives clip events.
class EventLog : public Engine::Component {
    AR_COMPONENT(EventLog)
  public:
    // Mark adds the frame it ran in, so Mark("start") in frame 12 is kept as "start@12"; Hop adds
    // a plain "hop".
    std::vector<std::string> calls;
    void Mark(const std::string& what) {
        calls.push_back(what + "@" + std::to_string(Engine::Time::frameCount()));
    }
    void Hop() { calls.push_back("hop"); }
};

// The registry is one per process while each test builds its own world, so the Contains check
// keeps a second test from registering the type again. The strings given to Method are the names
// that a clip event's "method" refers to.
void RegisterEventLog() {
    auto& r = Engine::ComponentRegistry::Instance();
    if (!r.Contains(EventLog::kTypeName))
        r.Register<EventLog>().Method("Mark", &EventLog::Mark).Method("Hop", &EventLog::Hop);
}

// Clip length is frames divided by fps: a and b last 0.2 s, c and lonely 0.1 s, tick 0.4 s. The
// tests count frames against these lengths, so a change of fps or frame count moves their expected
// numbers. Tick lists its later event first on purpose, to show that firing goes by time. No
// transition leads to Tick or Lonely, so only Play reaches them.
const char* kController = R"({
  "parameters": [{"name": "Go", "type": "Trigger"}, {"name": "Back", "type": "Bool"}],
  "clips": [
    {"name": "a", "fps": 10, "frames": ["art/a0.svg", "art/a1.svg"]},
    {"name": "b", "fps": 10, "loop": false, "frames": ["art/b0.svg", "art/b1.svg"]},
    {"name": "c", "fps": 10, "frames": ["art/c0.svg"],
     "events": [{"time": 0, "method": "Mark", "arg": "c-start"}]},
    {"name": "tick", "fps": 10, "frames": ["art/a0.svg", "art/a1.svg", "art/a0.svg", "art/a1.svg"],
     "events": [{"time": 0.25, "method": "Mark", "arg": "quarter"}, {"time": 0, "method": "Mark", "arg": "start"}]},
    {"name": "lonely", "fps": 10, "loop": false, "frames": ["art/a0.svg"], "events": [{"time": 0.05, "method": "Nobody"}]}
  ],
  "entry": "A",
  "states": [
    {"name": "A", "clip": "a", "transitions": [{"to": "B", "when": [{"trigger": "Go"}]}]},
    {"name": "B", "clip": "b", "transitions": [{"to": "C", "exitTime": 1}]},
    {"name": "C", "clip": "c", "transitions": [{"to": "A", "when": [{"bool": "Back", "is": true}]}]},
    {"name": "Tick", "clip": "tick"},
    {"name": "Lonely", "clip": "lonely"}
  ]
})";

// The order in the constructor matters: the event methods are registered and the asset root is set
// before the controller loads from that root, and the object is activated last, once renderer, log
// and controller are in place. The asset folder carries the running test's name, so this can only
// be built inside a test.
struct AnimatorWorld : TestWorld {
    AnimatorWorld() {
        RegisterEventLog();
        world.Get<Engine::AssetDatabase>().SetRoot(DataTest::MakeTempAssets(
            std::string("anim-") + ::testing::UnitTest::GetInstance()->current_test_info()->name(),
            {{"anim/test.json", kController},
             {"art/a0.svg", kSvg},
             {"art/a1.svg", kSvg},
             {"art/b0.svg", kSvg},
             {"art/b1.svg", kSvg},
             {"art/c0.svg", kSvg}}));
        auto& go = Object("Sprite");
        sprite = go.AddComponent<Engine::SpriteRenderer>();
        log = go.AddComponent<EventLog>();
        anim = go.AddComponent<Animator>();
        anim->controller.Load(world.Get<Engine::AssetDatabase>(), "anim/test.json");
        go.SetActive(true);
    }
    // Gives the path of the asset on the renderer, or an empty string while it has no sprite.
    std::string Shown() const { return sprite->sprite ? sprite->sprite.path() : ""; }
    Engine::SpriteRenderer* sprite = nullptr;
    EventLog* log = nullptr;
    Animator* anim = nullptr;
};

}  // namespace

TEST(Animator, TransitionsOnTriggersExitTimeAndBools) {
    AnimatorWorld w;
    EXPECT_EQ(w.anim->CurrentStateName(), "A");  // the entry state, shown at once
    EXPECT_EQ(w.Shown(), "art/a0.svg");
    w.RunFrames(7);  // 0.117 s: the second frame of the looping clip
    EXPECT_EQ(w.Shown(), "art/a1.svg");

    // Setting the trigger changes nothing by itself; the state is expected to change in the next
    // frame.
    w.anim->SetTrigger("Go");
    w.RunFrames(1);
    EXPECT_EQ(w.anim->CurrentStateName(), "B");
    EXPECT_FALSE(w.anim->IsTriggerSet("Go")) << "the transition uses the trigger up";
    w.RunFrames(10);  // 1/6 s of the 0.2 s clip
    EXPECT_EQ(w.anim->CurrentStateName(), "B");
    // At 10 fps each picture lasts 0.1 s, so 1/6 s falls in the second one.
    EXPECT_EQ(w.Shown(), "art/b1.svg");
    w.RunFrames(3);  // past its end: exit time 1
    EXPECT_EQ(w.anim->CurrentStateName(), "C");
    // C has no exit time, so it loops past its 0.1 s length and leaves only once Back is true.
    w.RunFrames(5);
    EXPECT_EQ(w.anim->CurrentStateName(), "C");
    w.anim->SetBool("Back", true);
    w.RunFrames(1);
    EXPECT_EQ(w.anim->CurrentStateName(), "A");

    // A trigger with no transition out of the current state waits for one.
    w.anim->Play("C");
    EXPECT_EQ(w.anim->CurrentStateName(), "C");  // at once
    // A bool is not used up by a transition, so Back is still true from above and would take C to
    // A in the next frame. Clearing it holds the animator in C, where Go has no transition.
    w.anim->SetBool("Back", false);
    w.anim->SetTrigger("Go");
    w.RunFrames(2);
    EXPECT_TRUE(w.anim->IsTriggerSet("Go"));
    // A does have a transition on Go, so the trigger left waiting in C fires in the first frame
    // here and leads to B.
    w.anim->Play("A");
    w.RunFrames(1);
    EXPECT_EQ(w.anim->CurrentStateName(), "B");

    // Neither an unknown state nor an unknown parameter changes the state. The error count covers
    // the whole test, so it also shows that the steps above logged none.
    w.anim->Play("Nope");
    w.anim->SetBool("Nope", true);
    EXPECT_EQ(w.anim->CurrentStateName(), "B");
    EXPECT_EQ(w.Errors().size(), 2u);
}

TEST(Animator, ClipEventsCallMethodsByNameOnTheSameObject) {
    AnimatorWorld w;
    w.anim->Play("Tick");  // 0.4 s looping: start at 0, quarter at 0.25
    const auto f0 = Engine::Time::frameCount();
    // 60 frames are 1 s of a 0.4 s loop: start falls at 0, 0.4 and 0.8 s, quarter at 0.25 and 0.65
    // s. The next quarter would come at 1.05 s, which leaves five calls.
    w.RunFrames(60);
    // Every pass of the looping clip fires its events again, in clip order.
    std::vector<std::string> names;
    // The frame suffix is cut off here so that order can be compared first; the exact frames are
    // checked below.
    for (const auto& c : w.log->calls)
        names.push_back(c.substr(0, c.find('@')));
    EXPECT_EQ(names, (std::vector<std::string>{"start", "quarter", "start", "quarter", "start"}));
    ASSERT_EQ(w.log->calls.size(), 5u);
    EXPECT_EQ(w.log->calls[0], "start@" + std::to_string(f0));  // the frame the state starts
    // Frame k takes the clip to (k + 1) / 60 s, so 0.25 s is passed in frame 14.
    EXPECT_EQ(w.log->calls[1], "quarter@" + std::to_string(f0 + 14));

    // An event on entering a state by a transition; an event with no receiver is reported once.
    w.log->calls.clear();
    // 30 frames are 0.5 s, well past the event at 0.05 s of this clip, which does not loop.
    w.anim->Play("Lonely");
    w.RunFrames(30);
    EXPECT_TRUE(w.log->calls.empty());
    ASSERT_EQ(w.Errors().size(), 1u);
    EXPECT_NE(w.Errors()[0].find("'Nobody'"), std::string::npos);
    w.anim->Play("B");
    w.RunFrames(16);  // 0.2 s of B, then C's start; C's next pass would be 0.1 s later
    ASSERT_EQ(w.log->calls.size(), 1u);
    // Finding the text at position 0 is a test for the prefix; the frame after the "@" is left
    // open.
    EXPECT_EQ(w.log->calls[0].rfind("c-start@", 0), 0u);
}

TEST(Animator, BrokenControllerNamesTheFileAndThePath) {
    // The pointer is a JSON Pointer to the broken value, with list positions counted from 0; the
    // message is a part of the expected error text.
    struct Case {
        const char* what;
        std::string json;
        const char* pointer;
        const char* message;
    };
    // A sound clip list for the cases whose fault lies elsewhere, so that the fault under test is
    // the only one in the document.
    const std::string clips = R"("clips": [{"name": "a", "frames": ["art/a0.svg"]}])";
    // Each document breaks one rule. The last puts an event at 0.5 s into a clip of one frame at
    // 10 fps, which is only 0.1 s long.
    const Case cases[] = {
        {"unknown target", R"({"parameters": [], )" + clips + R"(, "entry": "A",
            "states": [{"name": "A", "clip": "a", "transitions": [{"to": "Z", "exitTime": 1}]}]})",
         "/states/0/transitions/0/to", "no state named 'Z'"},
        {"missing frame",
         R"({"parameters": [], "clips": [{"name": "a", "frames": ["art/none.svg"]}], "entry": "A",
            "states": [{"name": "A", "clip": "a"}]})",
         "/clips/0/frames/0", "missing asset 'art/none.svg'"},
        {"bool test on a trigger",
         R"({"parameters": [{"name": "T", "type": "Trigger"}], )" + clips + R"(, "entry": "A",
            "states": [{"name": "A", "clip": "a", "transitions": [{"to": "A", "when": [{"bool": "T", "is": true}]}]}]})",
         "/states/0/transitions/0/when/0/bool", "'T' is not a Bool parameter"},
        {"transition that would always fire", R"({"parameters": [], )" + clips + R"(, "entry": "A",
            "states": [{"name": "A", "clip": "a", "transitions": [{"to": "A"}]}]})",
         "/states/0/transitions/0", "needs \"when\" conditions or an \"exitTime\""},
        {"unknown key",
         R"({"parameters": [], )" + clips +
             R"(, "entry": "A", "states": [{"name": "A", "clip": "a", "sped": 2}]})",
         "/states/0/sped", "unknown key 'sped'"},
        {"event past the end",
         R"({"parameters": [], "clips": [{"name": "a", "fps": 10, "frames": ["art/a0.svg"],
            "events": [{"time": 0.5, "method": "M"}]}], "entry": "A", "states": [{"name": "A", "clip": "a"}]})",
         "/clips/0/events/0/time", "must lie within the clip"},
    };
    for (const Case& c : cases) {
        // The loop variable must stay a reference, since its address minus the array's start gives
        // the case number that keeps the folders apart. Only a0.svg is written, which is what
        // makes art/none.svg a missing asset.
        Engine::AssetDatabase assets(
            DataTest::MakeTempAssets(std::string("anim-broken-") + std::to_string(&c - cases),
                                     {{"anim/x.json", c.json}, {"art/a0.svg", kSvg}}));
        try {
            assets.Load<Engine::AnimatorController>("anim/x.json");
            // A load that succeeds is recorded as a failure without ending the test, so the
            // remaining cases still run.
            ADD_FAILURE() << c.what << ": loaded";
        } catch (const Engine::SceneFault& e) {
            const std::string m = e.what();
            EXPECT_NE(m.find("anim/x.json: "), std::string::npos) << m;
            // The colons on both sides make the pointer match as a whole:
            // "/states/0/transitions/0" is not satisfied by an error at
            // "/states/0/transitions/0/to".
            EXPECT_NE(m.find(std::string(": ") + c.pointer + ": "), std::string::npos) << m;
            EXPECT_NE(m.find(c.message), std::string::npos) << m;
        }
    }
}
