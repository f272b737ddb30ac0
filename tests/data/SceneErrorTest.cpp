// Broken scene files: each error names the file and the JSON path, and the failed load leaves nothing
// in the scene and runs no lifecycle callback.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "DataTestComponents.h"
#include "TempAssets.h"
#include "harness/ServicedWorld.h"
#include "platform/core/Scene.h"
#include "platform/core/World.h"
#include "platform/data/SceneLoader.h"

namespace DataTest {
namespace {

// Every case's scene starts with a valid object A (a DataTestTarget, a child Kid), so a failure must
// also take back what was already built; the case's own object is /objects/1.
std::string WithA(const std::string& object) {
    // A takes index 0, so the pasted object lands at /objects/1, where the expected pointers below
    // look for it. The text goes in raw and must be one complete JSON value.
    return R"({"objects": [{"name": "A", "components": [{"type": "DataTestTarget"}], "children": [{"name": "Kid"}]},
    )" + object +
           "]}";
}
// `fields` is the inside of an object, without braces, and follows a comma, so it must hold at
// least one pair. A field under test then sits at /objects/1/components/0/ plus its name.
std::string Comp(const std::string& fields) {
    return WithA(R"({"name": "B", "components": [{"type": "DataTestComp", )" + fields + "}]}");
}

// An object nested `levels` deep below /objects/1, and the pointer of the first one past the limit.
std::string Nested(int levels) {
    // Grows from the inside out: this is the innermost object and each pass wraps it in a parent,
    // so Nested(2) makes three objects, one inside the other. 300 passes run well past the limit,
    // so the pointer reported comes from the limit and not from the end of the chain.
    std::string object = R"({"name": "n"})";
    for (int i = 0; i < levels; ++i)
        object = R"({"name": "n", "children": [)" + object + "]}";
    return WithA(object);
}
std::string NestedPointer(int depth) {
    // /objects/1 is depth 0 and each step adds one, so NestedPointer(2) is
    // /objects/1/children/0/children/0. With a limit of 200 the object 200 steps down still
    // passes, and 201 is the first refused.
    std::string p = "/objects/1";
    for (int i = 0; i < depth; ++i)
        p += "/children/0";
    return p;
}

// Prefabs P0..P5, each with ten copies of the next: a million objects from six small files.
std::map<std::string, std::string> Multiplying() {
    // The files form a chain and P5 ends in plain leaves, so this is no cycle and the size limit
    // has to stop it. P0 to P4 come to 1 + 10 + 100 + 1000 + 10000 = 11111 objects; the limit of
    // 100000 is crossed among the 100000 copies of P5 and their ten leaves each.
    std::map<std::string, std::string> files{
        {"scenes/case.json", WithA(R"({"name": "B", "prefab": "prefabs/P0.json"})")}};
    for (int level = 0; level < 6; ++level) {
        std::string children;
        // Levels 0 to 4 point to the next file and level 5, the last, writes leaves. The comma
        // goes before each entry but the first, as JSON allows none at the end.
        for (int i = 0; i < 10; ++i)
            children += std::string(i ? ", " : "") +
                        (level < 5 ? R"({"prefab": "prefabs/P)" + std::to_string(level + 1) + R"(.json"})"
                                   : std::string(R"({"name": "leaf"})"));
        files["prefabs/P" + std::to_string(level) + ".json"] =
            R"({"name": "P", "children": [)" + children + "]}";
    }
    return files;
}

struct ErrorCase {
    // Names the temp folder and the test as well, so it must be unique and hold just letters,
    // digits and underscores.
    const char* name;
    // Paths are relative to the case's assets root. An empty map is a case too: MissingFile writes
    // nothing, so there is no scene to read.
    std::map<std::string, std::string> files;  // "scenes/case.json" is loaded
    // Empty when no pointer is expected, as with invalid JSON; a fault in the top value itself is
    // "/". A fault inside a prefab is placed at the scene's key that names the prefab, and the
    // pointer within the prefab goes into `what`.
    std::string where;                         // JSON pointer in the scene file
    std::string what;                          // a fragment of the rest of the message
};

// Byte and column count from 1. In InvalidJson the first line is 13 characters and a line break,
// and the brace after the trailing comma is the 16th character of the second: 14 + 16 = 30.
// InvalidPrefabJson holds nine characters, so the end is met at byte 10. FirstOfEqualNamesWins
// puts Deep under the second Dup, so the lookup has to fail in the first one and not go on to the
// next.
const ErrorCase kCases[] = {
    {"InvalidJson",
     {{"scenes/case.json", "{\"objects\": [\n  {\"name\": \"A\",}\n]}"}},
     "",
     "invalid JSON at byte 30 (line 2, column 16)"},
    {"DuplicateComponentsList",
     {{"scenes/case.json", WithA(R"({"name": "B", "components": [], "children": [], "components": []})")}},
     "/objects/1/components",
     "the key 'components' appears twice"},
    {"MissingFile", {}, "", "cannot read: no such file"},
    {"NotAnObject",
     {{"scenes/case.json", "[1, 2]"}},
     "/",
     "a scene file holds {\"objects\": [...]}, got an array"},
    {"UnknownTopKey", {{"scenes/case.json", R"({"object": []})"}}, "/object", "unknown key 'object'"},
    {"ObjectWithoutName",
     {{"scenes/case.json", WithA(R"({"tag": "x"})")}},
     "/objects/1",
     "an object needs a \"name\""},
    {"UnknownObjectKey",
     {{"scenes/case.json", WithA(R"({"name": "B", "postion": [1, 2]})")}},
     "/objects/1/postion",
     "unknown key 'postion'"},
    {"BadPosition",
     {{"scenes/case.json", WithA(R"({"name": "B", "position": [1]})")}},
     "/objects/1/position",
     "expected an array of 2 or 3 numbers"},
    {"PositionOnUiObject",
     {{"scenes/case.json", WithA(R"({"name": "B", "rect": {}, "position": [1, 2]})")}},
     "/objects/1/position",
     "placed by rect.anchoredPosition"},
    {"ChildNotAnObject",
     {{"scenes/case.json", WithA(R"({"name": "B", "children": [{"name": "C"}, 7]})")}},
     "/objects/1/children/1",
     "expected an object, got a number"},
    {"NestedTooDeep",
     {{"scenes/case.json", Nested(300)}},
     NestedPointer(201),
     "objects are nested more than 200 deep"},
    {"UnknownComponentType",
     {{"scenes/case.json", WithA(R"({"name": "B", "components": [{"type": "Nope"}]})")}},
     "/objects/1/components/0/type",
     "unknown component type 'Nope'"},
    {"TransformAsComponent",
     {{"scenes/case.json", WithA(R"({"name": "B", "components": [{"type": "Transform"}]})")}},
     "/objects/1/components/0/type",
     "every object has its Transform"},
    {"UnknownField",
     {{"scenes/case.json", Comp(R"("spd": 1)")}},
     "/objects/1/components/0/spd",
     "unknown field 'spd' of DataTestComp (fields: speed, count,"},
    {"WrongType",
     {{"scenes/case.json", Comp(R"("speed": "fast")")}},
     "/objects/1/components/0/speed",
     "expected a number, got a string"},
    {"BoolIsNoNumber",
     {{"scenes/case.json", Comp(R"("count": true)")}},
     "/objects/1/components/0/count",
     "expected an integer, got a boolean"},
    {"IntNotIntegral",
     {{"scenes/case.json", Comp(R"("count": 2.5)")}},
     "/objects/1/components/0/count",
     "expected an integer, got 2.5"},
    {"IntOutOfRange",
     {{"scenes/case.json", Comp(R"("count": 3000000000)")}},
     "/objects/1/components/0/count",
     "integer 3000000000 out of range"},
    {"FloatOutOfRange",
     {{"scenes/case.json", Comp(R"("speed": 1e300)")}},
     "/objects/1/components/0/speed",
     "out of range for a float"},
    {"BadEnumName",
     {{"scenes/case.json", Comp(R"("mode": "fly")")}},
     "/objects/1/components/0/mode",
     "unknown name 'fly' (one of: Idle, Run, Fly)"},
    {"BadColour",
     {{"scenes/case.json", Comp(R"("tint": "#12345")")}},
     "/objects/1/components/0/tint",
     "expected a colour"},
    {"ListNotArray",
     {{"scenes/case.json", Comp(R"("numbers": 3)")}},
     "/objects/1/components/0/numbers",
     "expected an array, got a number"},
    {"VectorInRecordInList",
     {{"scenes/case.json", Comp(R"("slots": [{}, {"offset": [1]}])")}},
     "/objects/1/components/0/slots/1/offset",
     "expected an array of 2 numbers"},
    {"UnknownRecordField",
     {{"scenes/case.json", Comp(R"("slots": [{"Sise": 1}])")}},
     "/objects/1/components/0/slots/0/Sise",
     "unknown field 'Sise' (fields: Size, offset, marker, weights)"},
    {"BadCurveKey",
     {{"scenes/case.json", Comp(R"("curve": [[0, 0], [1]])")}},
     "/objects/1/components/0/curve/1",
     "expected a key [time, value]"},
    {"DanglingPath",
     {{"scenes/case.json", Comp(R"("other": "A/Nope")")}},
     "/objects/1/components/0/other",
     "no object at path 'A/Nope' ('A' has no child 'Nope')"},
    {"DanglingRoot",
     {{"scenes/case.json", Comp(R"("other": "Kid")")}},
     "/objects/1/components/0/other",
     "no object at path 'Kid' (the file has no root object 'Kid')"},
    {"FirstOfEqualNamesWins",
     {{"scenes/case.json",
       WithA(R"({"name": "B", "children": [{"name": "Dup"}, {"name": "Dup", "children": [{"name": "Deep"}]}],
                 "components": [{"type": "DataTestComp", "other": "B/Dup/Deep"}]})")}},
     "/objects/1/components/0/other",
     "no object at path 'B/Dup/Deep' ('Dup' has no child 'Deep')"},
    {"RefWithoutComponent",
     {{"scenes/case.json", Comp(R"("target": "A/Kid")")}},
     "/objects/1/components/0/target",
     "'A/Kid' has no DataTestTarget component"},
    {"RefNotAString",
     {{"scenes/case.json", Comp(R"("target": 3)")}},
     "/objects/1/components/0/target",
     "expected a path to a DataTestTarget or null, got a number"},
    {"MissingAsset",
     {{"scenes/case.json", Comp(R"("sprite": "art/none.svg")")}},
     "/objects/1/components/0/sprite",
     "missing asset 'art/none.svg'"},
    {"AssetOutsideFolder",
     {{"scenes/case.json", Comp(R"("sprite": "../case.svg")")}},
     "/objects/1/components/0/sprite",
     "leaves the assets folder"},
    {"AssetNotSvg",
     {{"scenes/case.json", Comp(R"("sprite": "art/page.svg")")}, {"art/page.svg", "<html>no</html>"}},
     "/objects/1/components/0/sprite",
     "asset 'art/page.svg' is not an SVG file"},
    {"MissingPrefab",
     {{"scenes/case.json", Comp(R"("prefab": "prefabs/None.json")")}},
     "/objects/1/components/0/prefab",
     "missing asset 'prefabs/None.json'"},
    {"InvalidPrefabJson",
     {{"scenes/case.json", Comp(R"("prefab": "prefabs/Bad.json")")}, {"prefabs/Bad.json", R"({"name": )"}},
     "/objects/1/components/0/prefab",
     "prefabs/Bad.json: invalid JSON at byte 10 (line 1, column 10)"},
    {"BrokenPrefab",
     {{"scenes/case.json", Comp(R"("prefab": "prefabs/Bad.json")")},
      {"prefabs/Bad.json",
       R"({"name": "P", "children": [{"name": "Q", "components": [{"type": "Nope"}]}]})"}},
     "/objects/1/components/0/prefab",
     "prefabs/Bad.json: /children/0/components/0/type: unknown component type 'Nope'"},
    {"PrefabRootLacksType",
     {{"scenes/case.json", Comp(R"("targetPrefab": "prefabs/Plain.json")")},
      {"prefabs/Plain.json", R"({"name": "P"})"}},
     "/objects/1/components/0/targetPrefab",
     "the root of prefab 'prefabs/Plain.json' has no DataTestTarget component"},
    {"PrefabDanglingPath",
     {{"scenes/case.json", WithA(R"({"name": "B", "prefab": "prefabs/P.json"})")},
      {"prefabs/P.json", R"({"name": "P", "components": [{"type": "DataTestComp", "other": "P"}]})"}},
     "/objects/1/prefab",
     "prefabs/P.json: /components/0/other: no object at path 'P' ('.' has no child 'P')"},
    {"PrefabCycle",
     {{"scenes/case.json", WithA(R"({"name": "B", "prefab": "prefabs/X.json"})")},
      {"prefabs/X.json", R"({"name": "X", "children": [{"prefab": "prefabs/Y.json"}]})"},
      {"prefabs/Y.json", R"({"name": "Y", "children": [{"prefab": "prefabs/X.json"}]})"}},
     "/objects/1/prefab",
     "prefab cycle: prefabs/X.json -> prefabs/Y.json -> prefabs/X.json"},
    {"DuplicateKey",
     {{"scenes/case.json", WithA(R"({"name": "B", "position": [1, 2], "position": [3, 4]})")}},
     "/objects/1/position",
     "the key 'position' appears twice"},
    {"DuplicateKeyInPrefab",
     {{"scenes/case.json", WithA(R"({"name": "B", "prefab": "prefabs/P.json"})")},
      {"prefabs/P.json",
       R"({"name": "P", "components": [{"type": "DataTestComp", "type": "DataTestComp"}]})"}},
     "/objects/1/prefab",
     "prefabs/P.json: /components/0/type: the key 'type' appears twice"},
    {"ExpandsTooFar", Multiplying(), "/objects/1/prefab", "expands to more than 100000 objects"},
    {"EventNotAnEntry",
     {{"scenes/case.json", Comp(R"("onFire": ["A.Ping"])")}},
     "/objects/1/components/0/onFire/0",
     "expected an event entry"},
    {"EventMissingMethod",
     {{"scenes/case.json", Comp(R"("onFire": [{"target": "A", "component": "DataTestTarget"}])")}},
     "/objects/1/components/0/onFire/0",
     "an event entry needs \"method\""},
    {"EventUnknownMethod",
     {{"scenes/case.json",
       Comp(R"("onFire": [{"target": "A", "component": "DataTestTarget", "method": "Pong"}])")}},
     "/objects/1/components/0/onFire/0/method",
     "DataTestTarget has no registered method 'Pong'"},
    {"EventArgumentNotTaken",
     {{"scenes/case.json",
       Comp(R"("onFire": [{"target": "A", "component": "DataTestTarget", "method": "Ping", "arg": "x"}])")}},
     "/objects/1/components/0/onFire/0/arg",
     "DataTestTarget.Ping takes no argument"},
    {"EventTargetLacksComponent",
     {{"scenes/case.json",
       Comp(R"("onFire": [{"target": "A/Kid", "component": "DataTestTarget", "method": "Ping"}])")}},
     "/objects/1/components/0/onFire/0/component",
     "'A/Kid' has no DataTestTarget component"},
    {"EventDanglingTarget",
     {{"scenes/case.json",
       Comp(R"("onFire": [{"target": "Z", "component": "DataTestTarget", "method": "Ping"}])")}},
     "/objects/1/components/0/onFire/0/target",
     "no object at path 'Z'"},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in ErrorCase's namespace.
// Without it a failing case would be printed as the bytes of the struct.
void PrintTo(const ErrorCase& c, std::ostream* os) {
    *os << c.name;
}

class SceneErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(SceneErrors, NameFileAndPathAndLeaveNothing) {
    RegisterComponents();
    // The journal's counters are static and would otherwise carry over what an earlier test in
    // this program counted.
    Journal::Reset();
    const ErrorCase& c = GetParam();
    // The folder is emptied first, so a file left by an earlier run cannot give MissingFile a
    // scene to load.
    const std::string root = MakeTempAssets(c.name, c.files);
    const std::string file = root + "/scenes/case.json";

    Harness::ServicedWorld world;
    world.logEcho = false;
    // Asset paths such as art/page.svg are looked up under this root, so it must be set before the
    // load.
    world.Get<Engine::AssetDatabase>().SetRoot(root);
    Scene scene("case", 0);
    // An object from before the load shows that the undo takes back what the load added and does
    // not simply empty the scene.
    GameObject* keeper = scene.CreateObject("AlreadyThere");
    try {
        LoadSceneFile(scene, file);
        // Reached when nothing was thrown; without it a scene that loads would skip the message
        // checks without a word.
        ADD_FAILURE() << "the broken scene loaded";
    } catch (const SceneFault& e) {
        const std::string message = e.what();
        const std::string head = file + ": " + (c.where.empty() ? "" : c.where + ": ");
        // Searching backwards from 0 leaves position 0 as the one possible match, so this tests
        // "begins with" and gives npos for anything else.
        EXPECT_EQ(message.rfind(head, 0), 0u) << message;
        // The search starts after the head, so a word that already stands in the path or pointer,
        // such as postion, cannot pass for the message itself.
        EXPECT_NE(message.find(c.what, head.size()), std::string::npos) << message;
    }
    // In the cases built with WithA, the object A is valid and comes before the faulty one; a load
    // that stopped without undoing its work would leave it here as a second root.
    EXPECT_EQ(scene.Roots(), std::vector<GameObject*>{keeper});
    EXPECT_EQ(keeper->transform().childCount(), 0u);
    // A's DataTestTarget is valid and would wake by itself, so a count above 0 means callbacks ran
    // before the whole file had been accepted.
    EXPECT_EQ(Journal::awakes, 0);
    EXPECT_EQ(Journal::enables, 0);
}

INSTANTIATE_TEST_SUITE_P(Scene, SceneErrors, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ErrorCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace DataTest
