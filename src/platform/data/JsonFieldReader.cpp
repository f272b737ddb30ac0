/*
 * Turns a parsed JSON object into the field values of a component, throwing at the first mismatch
 * with the file and JSON pointer of the offending node. ReadComponent calls the component's
 * Reflect, which comes back here through FieldVisitor::Field: Enter pushes a frame for the named
 * node, a Visit overload reads the top frame, and Leave pops it. Each frame also records the names
 * asked for, so unknown keys can be found once Reflect has run. References, event entries, prefabs
 * and assets need more than their JSON node, so they are handed to the JsonReadContext.
 */
#include "platform/data/JsonFieldReader.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <nlohmann/json.hpp>

#include "platform/core/AnimationCurve.h"
#include "platform/data/Asset.h"
#include "platform/data/EventList.h"
#include "platform/data/Prefab.h"

namespace Engine {

namespace {

std::string JoinNames(const std::vector<std::string>& names) {
    std::string out;
    for (const auto& n : names)
        out += (out.empty() ? "" : ", ") + n;
    return out;
}

std::string JoinNames(std::span<const char* const> names) {
    std::string out;
    for (const char* n : names)
        out += (out.empty() ? "" : ", ") + std::string(n);
    return out;
}

bool IsNumber(const Json& n) {
    return n.is_number();
}  // booleans are not numbers in nlohmann

bool AllNumbers(const Json& a) {
    return std::all_of(a.begin(), a.end(), IsNumber);
}

}  // namespace

// The root frame points at `node` and the reader keeps a reference to `context`, so both must
// outlive the reader.
JsonFieldReader::JsonFieldReader(JsonReadContext& context, const Json& node, std::string pointer)
    : context_(context) {
    frames_.push_back({&node, std::move(pointer)});
}

void JsonFieldReader::Fail(const std::string& what) {
    Fail(Top().pointer, what);
}

// Always throws, so code after a failed check can rely on the type or size just tested.
void JsonFieldReader::Fail(const std::string& pointer, const std::string& what) {
    throw DataFault(context_.File(), pointer, what);
}

void JsonFieldReader::Expected(const std::string& what) {
    Fail("expected " + what + ", got " + JsonKind(Node()));
}

// Unknown keys are looked for only after Reflect has run, so fields already read keep their new
// values when this throws.
void JsonFieldReader::ReadComponent(Component& component, std::span<const char* const> reservedKeys) {
    // A read that threw leaves its frames on the stack; this cuts back to the root.
    frames_.resize(1);
    BeginRecord();
    component.Reflect(*this);
    // Reserved keys are the loader's; they are allowed but are not fields.
    const std::vector<std::string> fields = Top().asked;
    // Added after `fields` was copied, so the error message lists the component's own fields
    // without the reserved keys.
    for (const char* k : reservedKeys)
        Top().asked.push_back(k);
    for (const auto& [key, value] : Node().items()) {
        if (std::find(Top().asked.begin(), Top().asked.end(), key) != Top().asked.end()) continue;
        std::vector<std::string> known;
        // Reflect may ask for one name more than once; the message lists it once.
        for (const auto& f : fields)
            if (std::find(known.begin(), known.end(), f) == known.end()) known.push_back(f);
        Fail(PointerKey(Top().pointer, key), "unknown field '" + key + "' of " + component.TypeName() +
                                                 (known.empty() ? std::string(" (it has no fields)")
                                                                : " (fields: " + JoinNames(known) + ")"));
    }
}

bool JsonFieldReader::Enter(const char* name) {
    Frame& f = Top();
    // Recorded before the lookup, so a field missing from the file still counts as known in the
    // error messages.
    f.asked.push_back(name);
    if (!f.node->is_object()) return false;
    const auto it = f.node->find(name);
    if (it == f.node->end()) return false;
    // Built completely before the push: push_back may reallocate frames_ and leave `f` dangling.
    Frame next{&*it, PointerKey(f.pointer, name)};
    frames_.push_back(std::move(next));
    return true;
}

void JsonFieldReader::Leave() {
    frames_.pop_back();
}

// The current size is ignored: the file's length wins. FieldVisitor::Value resizes the vector to
// it, so elements that were already there keep their values for any record field the file leaves
// out.
std::size_t JsonFieldReader::BeginList(std::size_t) {
    if (!Node().is_array()) Expected("an array");
    return Node().size();
}

void JsonFieldReader::EnterIndex(std::size_t index) {
    Frame next{&(*Top().node)[index], PointerIndex(Top().pointer, index)};
    frames_.push_back(std::move(next));
}

void JsonFieldReader::LeaveIndex() {
    frames_.pop_back();
}

// Nothing to undo: BeginList pushes no frame, and LeaveIndex has popped each element's.
void JsonFieldReader::EndList() {}

void JsonFieldReader::BeginRecord() {
    if (!Node().is_object()) Expected("an object");
    Top().record = true;
}

// Must run while the record's own frame is on top. Nested records have frames of their own, so
// their names do not mix with this one's.
void JsonFieldReader::EndRecord() {
    const Frame& f = Top();
    for (const auto& [key, value] : f.node->items()) {
        if (std::find(f.asked.begin(), f.asked.end(), key) != f.asked.end()) continue;
        std::vector<std::string> known;
        for (const auto& a : f.asked)
            if (std::find(known.begin(), known.end(), a) == known.end()) known.push_back(a);
        Fail(PointerKey(f.pointer, key),
             "unknown field '" + key + "'" +
                 (known.empty() ? std::string() : " (fields: " + JoinNames(known) + ")"));
    }
}

// The range is checked as a double, because converting a value beyond float's range is undefined
// behaviour: 1e38 passes, 1e39 fails.
double JsonFieldReader::Number(const Json& n, const std::string& pointer) {
    const double d = n.get<double>();
    if (!std::isfinite(d) || std::fabs(d) > FLT_MAX) Fail(pointer, "number out of range for a float");
    return d;
}

void JsonFieldReader::Visit(float& v) {
    if (!IsNumber(Node())) Expected("a number");
    v = static_cast<float>(Number(Node(), Top().pointer));
}

void JsonFieldReader::Visit(int& v) {
    const Json& n = Node();
    if (!IsNumber(n)) Expected("an integer");
    const auto range = [&] {
        Fail("integer " + n.dump() + " out of range (" + std::to_string(INT_MIN) + " to " +
             std::to_string(INT_MAX) + ")");
    };
    // Tested first because is_number_integer is also true for unsigned values, and a huge one read
    // as int64 would wrap: 18446744073709551615 would become -1 and pass the range check.
    if (n.is_number_unsigned()) {
        const auto u = n.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(INT_MAX)) range();
        v = static_cast<int>(u);
    } else if (n.is_number_integer()) {
        const auto i = n.get<std::int64_t>();
        if (i < INT_MIN || i > INT_MAX) range();
        v = static_cast<int>(i);
    } else {
        // Numbers written with a fraction or exponent arrive here: 3.0 gives 3, 2.5 is refused,
        // 1e10 is out of range.
        const double d = n.get<double>();
        if (!std::isfinite(d) || std::floor(d) != d) Fail("expected an integer, got " + n.dump());
        if (d < INT_MIN || d > INT_MAX) range();
        v = static_cast<int>(d);
    }
}

void JsonFieldReader::Visit(bool& v) {
    if (!Node().is_boolean()) Expected("true or false");
    v = Node().get<bool>();
}

void JsonFieldReader::Visit(std::string& v) {
    if (!Node().is_string()) Expected("a string");
    v = Node().get<std::string>();
}

void JsonFieldReader::Visit(Vector2& v) {
    const Json& n = Node();
    if (!n.is_array() || n.size() != 2 || !AllNumbers(n)) Fail("expected an array of 2 numbers");
    v = {static_cast<float>(Number(n[0], Top().pointer)), static_cast<float>(Number(n[1], Top().pointer))};
}

// The third number is optional: [1, 2] gives (1, 2, 0).
void JsonFieldReader::Visit(Vector3& v) {
    const Json& n = Node();
    if (!n.is_array() || n.size() < 2 || n.size() > 3 || !AllNumbers(n))
        Fail("expected an array of 2 or 3 numbers");
    const std::string& p = Top().pointer;
    v = {static_cast<float>(Number(n[0], p)), static_cast<float>(Number(n[1], p)),
         n.size() == 3 ? static_cast<float>(Number(n[2], p)) : 0.0f};
}

void JsonFieldReader::Visit(Color& v) {
    const Json& n = Node();
    const char* expected = "expected a colour \"#RRGGBB\", \"#RRGGBBAA\" or [r, g, b, a] with numbers 0 to 1";
    if (n.is_string()) {
        if (!Color::FromHex(n.get_ref<const std::string&>().c_str(), v)) Fail(expected);
        return;
    }
    // Alpha is optional and defaults to 1, so [1, 0, 0] is opaque red.
    if (!n.is_array() || n.size() < 3 || n.size() > 4 || !AllNumbers(n)) Fail(expected);
    const std::string& p = Top().pointer;
    v = {static_cast<float>(Number(n[0], p)), static_cast<float>(Number(n[1], p)),
         static_cast<float>(Number(n[2], p)), n.size() == 4 ? static_cast<float>(Number(n[3], p)) : 1.0f};
}

void JsonFieldReader::Visit(AnimationCurve& v) {
    const Json& n = Node();
    if (!n.is_array()) Expected("an array of keys [time, value, inTangent, outTangent]");
    std::vector<Keyframe> keys;
    for (std::size_t i = 0; i < n.size(); ++i) {
        const Json& k = n[i];
        const std::string p = PointerIndex(Top().pointer, i);
        if (!k.is_array() || (k.size() != 2 && k.size() != 4) || !AllNumbers(k))
            Fail(p, "expected a key [time, value] or [time, value, inTangent, outTangent]");
        Keyframe key;
        key.time = static_cast<float>(Number(k[0], p));
        key.value = static_cast<float>(Number(k[1], p));
        // A two-number key leaves both tangents at Keyframe's defaults.
        if (k.size() == 4) {
            key.inTangent = static_cast<float>(Number(k[2], p));
            key.outTangent = static_cast<float>(Number(k[3], p));
        }
        keys.push_back(key);
    }
    // Assigned only after every key has passed, so a bad key leaves the old curve in place.
    v = AnimationCurve(std::move(keys));
}

void JsonFieldReader::Visit(EventList& v) {
    const Json& n = Node();
    if (!n.is_array()) Expected("an array of {\"target\", \"component\", \"method\", \"arg\"} entries");
    // Entries from the file replace the existing ones instead of adding to them; listeners added
    // in code stay.
    v.ClearEntries();
    for (std::size_t i = 0; i < n.size(); ++i) {
        const Json& e = n[i];
        const std::string p = PointerIndex(Top().pointer, i);
        if (!e.is_object())
            Fail(p, "expected an event entry {\"target\", \"component\", \"method\"}, got " + JsonKind(e));
        // Runs before the required keys are looked up, so a misspelt "metod" is reported as
        // unknown rather than as a missing "method".
        for (const auto& [key, value] : e.items())
            if (key != "target" && key != "component" && key != "method" && key != "arg")
                Fail(PointerKey(p, key),
                     "unknown key '" + key + "' (an event entry has target, component, method, arg)");
        // A missing required key throws, so the dereferences below never meet an empty optional. A
        // missing "arg" stays nullopt, which is distinct from an empty string.
        const auto text = [&](const char* key, bool required) -> std::optional<std::string> {
            const auto it = e.find(key);
            if (it == e.end()) {
                if (required) Fail(p, std::string("an event entry needs \"") + key + "\"");
                return std::nullopt;
            }
            if (!it->is_string()) Fail(PointerKey(p, key), "expected a string, got " + JsonKind(*it));
            return it->get<std::string>();
        };
        EventList::Entry entry;
        entry.targetPath = *text("target", true);
        entry.componentType = *text("component", true);
        entry.method = *text("method", true);
        entry.argument = text("arg", false);
        v.Entries().push_back(std::move(entry));
        // Passes the list and an index, not the entry's address, since later push_backs may move
        // the entries.
        context_.DeferEvent(v, v.Entries().size() - 1, p);
    }
}

void JsonFieldReader::VisitEnum(int& value, std::span<const char* const> names) {
    const Json& n = Node();
    if (!n.is_string()) Expected("a name (one of: " + JoinNames(names) + ")");
    const std::string& s = n.get_ref<const std::string&>();
    // The position in `names` is the enum's value: with names "Tutorial", "Run", the text "Run"
    // gives 1. Matching is case-sensitive.
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (s == names[i]) {
            value = static_cast<int>(i);
            return;
        }
    }
    Fail("unknown name '" + s + "' (one of: " + JoinNames(names) + ")");
}

void JsonFieldReader::VisitRef(RefBase& ref, const RefBinder& binder) {
    const Json& n = Node();
    // An explicit null resets the reference at once, whereas an absent field never gets here and
    // keeps its default.
    if (n.is_null()) {
        binder.bind(ref, nullptr);
        return;
    }
    if (!n.is_string()) Expected(std::string("a path to a ") + binder.typeName + " or null");
    const std::string& path = n.get_ref<const std::string&>();
    if (path.empty()) Fail("empty path (use null for no reference)");
    // Only the form of the path is checked here. The context keeps `ref` for binding after the
    // file is built, so the field must not move before then.
    context_.DeferRef(ref, binder, path, Top().pointer);
}

void JsonFieldReader::VisitPrefab(PrefabBase& prefab) {
    const Json& n = Node();
    // null clears a prefab set by default; leaving the field out keeps it.
    if (n.is_null()) {
        prefab.Clear();
        return;
    }
    if (!n.is_string()) Expected("a prefab path (\"prefabs/Name.json\") or null");
    context_.LoadPrefab(prefab, n.get<std::string>(), Top().pointer);
}

void JsonFieldReader::VisitAsset(AssetBase& asset) {
    const Json& n = Node();
    if (n.is_null()) {
        asset.Clear();
        return;
    }
    if (!n.is_string()) Expected("an asset path or null");
    context_.LoadAsset(asset, n.get<std::string>(), Top().pointer);
}

}  // namespace Engine
