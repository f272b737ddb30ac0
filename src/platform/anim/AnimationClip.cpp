/*
 * Builds clips from JSON and answers for their curve values and looped time. FromText checks the
 * document through Reader, whose checks throw a DataFault with the file and JSON pointer, so a
 * clip comes out complete or not at all. The length is worked out last, from the keys and events
 * read. CurveValue and LoopTime each store their latest answer even though they are const, so
 * players sharing a clip at the same moment share the work, and one clip must not be asked from
 * two threads at once.
 */
#include "platform/anim/AnimationClip.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <nlohmann/json.hpp>
#include <utility>

#include "platform/data/DataFile.h"

namespace Engine {

namespace {

// This table serves both directions: ReadCurve goes from name to property, ClipPropertyName goes
// back, and PropertyList quotes it in messages. The array size is fixed, so it must grow with the
// rows.
constexpr std::array<std::pair<ClipProperty, const char*>, 10> kProperties{{
    {ClipProperty::LocalPositionX, "localPosition.x"},
    {ClipProperty::LocalPositionY, "localPosition.y"},
    {ClipProperty::LocalPositionZ, "localPosition.z"},
    {ClipProperty::LocalScaleX, "localScale.x"},
    {ClipProperty::LocalScaleY, "localScale.y"},
    {ClipProperty::LocalScaleZ, "localScale.z"},
    {ClipProperty::Rotation, "rotation"},
    {ClipProperty::Alpha, "alpha"},
    {ClipProperty::FillAmount, "fillAmount"},
    {ClipProperty::ColliderEnabled, "colliderEnabled"},
}};

// A clip longer than this is surely a typo in a key time.
constexpr double kMaxSeconds = 3600;

std::string PropertyList() {
    std::string out;
    for (const auto& [p, name] : kProperties)
        out += (out.empty() ? "" : ", ") + std::string(name);
    return out;
}

// Checks JSON values and converts them. Each check either returns or throws, so the code after a
// call may rely on the kind and range. The pointer passed along serves only to say where the fault
// is.
class Reader {
  public:
    explicit Reader(std::string file) : file_(std::move(file)) {}

    // Marked noreturn because callers go straight on to use what they tested, such as the property
    // found in the table.
    [[noreturn]] void Fail(const std::string& pointer, const std::string& what) const {
        throw DataFault(file_, pointer, what);
    }

    // Every key of `object` must be one of `known` (or "comment").
    void OnlyKeys(const Json& object, const std::string& pointer, std::initializer_list<const char*> known,
                  const std::string& what) const {
        // A misspelt key would otherwise go unnoticed and leave its default in force.
        for (const auto& item : object.items()) {
            const std::string& key = item.key();  // a name, not a binding: lambdas may capture it
            if (key == "comment") continue;
            // A named copy: lambdas capture structured bindings only from clang 16 (the browser build's
            // compiler is older).
            const std::string& name = key;
            if (std::find_if(known.begin(), known.end(), [&](const char* k) { return name == k; }) !=
                known.end())
                continue;
            std::string list;
            for (const char* k : known)
                list += (list.empty() ? "" : ", ") + std::string(k);
            Fail(PointerKey(pointer, key), "unknown key '" + key + "' (" + what + " has " + list + ")");
        }
    }

    const Json& Object(const Json& v, const std::string& pointer, const std::string& what) const {
        if (!v.is_object()) Fail(pointer, "expected " + what + " (an object), got " + JsonKind(v));
        return v;
    }

    const Json& Array(const Json& v, const std::string& pointer, const std::string& what) const {
        if (!v.is_array()) Fail(pointer, "expected " + what + ", got " + JsonKind(v));
        return v;
    }

    std::string String(const Json& v, const std::string& pointer) const {
        if (!v.is_string()) Fail(pointer, "expected a string, got " + JsonKind(v));
        return v.get<std::string>();
    }

    float Number(const Json& v, const std::string& pointer) const {
        if (!v.is_number()) Fail(pointer, "expected a number, got " + JsonKind(v));
        const double d = v.get<double>();
        // The test is made on the double, before narrowing: 1e39 is finite as a double but lies
        // beyond what a float can hold.
        if (!std::isfinite(d) || std::abs(d) > std::numeric_limits<float>::max())
            Fail(pointer, "the number is out of range");
        return static_cast<float>(d);
    }

    float Time(const Json& v, const std::string& pointer) const {
        const float t = Number(v, pointer);
        // Both ends are allowed: 0 and 3600 pass, -0.5 and 3601 do not.
        if (t < 0 || t > kMaxSeconds)
            Fail(pointer, "a time must be within 0.." + std::to_string(static_cast<int>(kMaxSeconds)) +
                              " seconds, not " + std::to_string(t));
        return t;
    }

  private:
    std::string file_;
};

// "ui/Door.json" gives "Door". Without a slash find_last_of returns npos, and npos + 1 wraps to 0,
// so the whole text is kept.
std::string ClipName(const std::string& relativePath) {
    std::string name = relativePath.substr(relativePath.find_last_of('/') + 1);
    const std::string ext = ".json";
    // The name must be longer than the extension, so a file called just ".json" does not end up
    // with an empty name.
    if (name.size() > ext.size() && name.compare(name.size() - ext.size(), ext.size(), ext) == 0)
        name.resize(name.size() - ext.size());
    return name;
}

// Reads one curve and keeps its JSON pointer, which the player later uses to report a target it
// cannot find.
ClipCurve ReadCurve(const Reader& r, const Json& node, const std::string& p) {
    r.Object(node, p, "a curve");
    r.OnlyKeys(node, p, {"path", "property", "keys"}, "a curve");
    ClipCurve c;
    c.pointer = p;
    if (node.contains("path")) {
        c.path = r.String(node["path"], PointerKey(p, "path"));
        // "." and an absent path both end as the empty path, which Animation::Bind takes as the
        // player's own object.
        if (c.path == ".") c.path.clear();
        if (!c.path.empty() && (c.path.front() == '/' || c.path.back() == '/'))
            r.Fail(PointerKey(p, "path"),
                   "a path names objects below the player, \"a/b\", not '" + c.path + "'");
    }
    if (!node.contains("property")) r.Fail(p, "a curve needs a \"property\" (" + PropertyList() + ")");
    const std::string prop = r.String(node["property"], PointerKey(p, "property"));
    const auto it =
        std::find_if(kProperties.begin(), kProperties.end(), [&](const auto& e) { return prop == e.second; });
    if (it == kProperties.end())
        r.Fail(PointerKey(p, "property"), "unknown property '" + prop + "' (" + PropertyList() + ")");
    c.property = it->first;

    const std::string kp = PointerKey(p, "keys");
    if (!node.contains("keys")) r.Fail(p, "a curve needs \"keys\"");
    const Json& keys = r.Array(node["keys"], kp, "an array of keys [time, value, inTangent, outTangent]");
    if (keys.empty()) r.Fail(kp, "a curve needs at least one key");
    std::vector<Keyframe> frames;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const std::string at = PointerIndex(kp, i);
        const Json& k = keys[i];
        // Tangents come as a pair or not at all; a key of two numbers leaves them at the Keyframe
        // defaults.
        if (!k.is_array() || (k.size() != 2 && k.size() != 4))
            r.Fail(at, "expected a key [time, value] or [time, value, inTangent, outTangent]");
        Keyframe f;
        f.time = r.Time(k[0], PointerIndex(at, 0));
        f.value = r.Number(k[1], PointerIndex(at, 1));
        if (k.size() == 4) {
            f.inTangent = r.Number(k[2], PointerIndex(at, 2));
            f.outTangent = r.Number(k[3], PointerIndex(at, 3));
        }
        // Equal times are refused too: 0.5 after 0.5 is not greater. FromText relies on this order
        // when it takes the last key as the latest.
        if (!frames.empty() && !(f.time > frames.back().time))
            r.Fail(PointerIndex(at, 0), "key times must increase (" + std::to_string(f.time) + " follows " +
                                            std::to_string(frames.back().time) + ")");
        frames.push_back(f);
    }
    c.curve = AnimationCurve(std::move(frames));
    return c;
}

ClipEvent ReadEvent(const Reader& r, const Json& node, const std::string& p) {
    r.Object(node, p, "an event");
    r.OnlyKeys(node, p, {"time", "function", "arg"}, "an event");
    ClipEvent e;
    e.pointer = p;
    if (!node.contains("time")) r.Fail(p, "an event needs a \"time\"");
    e.time = r.Time(node["time"], PointerKey(p, "time"));
    if (!node.contains("function")) r.Fail(p, "an event needs a \"function\" (the method to call)");
    e.function = r.String(node["function"], PointerKey(p, "function"));
    if (e.function.empty()) r.Fail(PointerKey(p, "function"), "the method name is empty");
    // Left unset when absent, which differs from an empty string: the player complains about a
    // method that takes no argument only when one is set.
    if (node.contains("arg")) e.argument = r.String(node["arg"], PointerKey(p, "arg"));
    return e;
}

}  // namespace

// A value without a row in the table gives "?", never null.
const char* ClipPropertyName(ClipProperty p) {
    for (const auto& [prop, name] : kProperties)
        if (prop == p) return name;
    return "?";
}

// `file` appears in error messages, while `relativePath` gives the clip its name and path. Absent
// entries leave the clip's defaults in place.
AnimationClip AnimationClip::FromText(const std::string& json, const std::string& file,
                                      const std::string& relativePath) {
    const Json doc = ParseJsonText(json, file);
    const Reader r(file);
    r.Object(doc, "", "a clip");
    r.OnlyKeys(doc, "", {"wrapMode", "layer", "curves", "events"}, "a clip");

    AnimationClip clip;
    clip.name = ClipName(relativePath);
    clip.path = relativePath;
    if (doc.contains("wrapMode")) {
        const std::string mode = r.String(doc["wrapMode"], "/wrapMode");
        if (mode == "Once")
            clip.wrapMode = ClipWrapMode::Once;
        else if (mode == "Loop")
            clip.wrapMode = ClipWrapMode::Loop;
        else
            r.Fail("/wrapMode", "unknown wrap mode '" + mode + "' (Once, Loop)");
    }
    if (doc.contains("layer")) {
        const Json& l = doc["layer"];
        // The kind is tested first, so get meets only integers, and the range is tested before
        // narrowing to int. 2.0 is refused, because it parses as a floating-point number.
        if (!l.is_number_integer() || l.get<long long>() < 0 || l.get<long long>() > 1000)
            r.Fail("/layer", "expected a whole number 0..1000, got " + l.dump());
        clip.layer = l.get<int>();
    }
    if (doc.contains("curves")) {
        const Json& curves = r.Array(doc["curves"], "/curves", "an array of curves");
        for (std::size_t i = 0; i < curves.size(); ++i)
            clip.curves.push_back(ReadCurve(r, curves[i], PointerIndex("/curves", i)));
    }
    if (doc.contains("events")) {
        const Json& events = r.Array(doc["events"], "/events", "an array of events");
        for (std::size_t i = 0; i < events.size(); ++i)
            clip.events.push_back(ReadEvent(r, events[i], PointerIndex("/events", i)));
        // Being stable, the sort lets events with the same time fire in the order in which the
        // file lists them.
        std::stable_sort(clip.events.begin(), clip.events.end(),
                         [](const ClipEvent& a, const ClipEvent& b) { return a.time < b.time; });
    }
    if (clip.curves.empty() && clip.events.empty()) r.Fail("", "a clip needs curves or events");
    // back() is the latest key and exists, since ReadCurve demands at least one key and rising
    // times. Keys ending at 0.4 with an event at 0.6 give a length of 0.6.
    for (const ClipCurve& c : clip.curves)
        clip.length = std::max(clip.length, c.curve.keys().back().time);
    for (const ClipEvent& e : clip.events)
        clip.length = std::max(clip.length, e.time);
    // Animation::Step divides by the length and LoopTime takes a remainder by it, so a zero must
    // not get through.
    if (clip.wrapMode == ClipWrapMode::Loop && clip.length <= 0)
        r.Fail("/wrapMode", "a looping clip needs a key or event after time 0");
    return clip;
}

namespace {
// The exact bits of a time (memcpy rather than std::bit_cast: the browser build's library has none).
template <typename Bits, typename T>
Bits BitsOf(T value) {
    // Refuses at compile time a pair of types whose sizes differ, where memcpy would read or write
    // too much.
    static_assert(sizeof(Bits) == sizeof(T));
    Bits bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}
}  // namespace

// The first call for a time evaluates all curves, and later calls for that time read the store,
// which suits a player asking curve by curve. `i` must be below curves.size(), and a curve changed
// after sampling goes unnoticed until the time changes.
float AnimationClip::CurveValue(std::size_t i, float t) const {
    // Bits are compared, not values, so 0.0 and -0.0 count as different times; that costs only
    // another evaluation.
    const auto at = BitsOf<std::uint32_t>(t);
    if (!sampled_.valid || sampled_.at != at) {
        sampled_.values.resize(curves.size());
        for (std::size_t k = 0; k < curves.size(); ++k)
            sampled_.values[k] = curves[k].curve.Evaluate(t);
        sampled_.at = at;
        sampled_.valid = true;
    }
    return sampled_.values[i];
}

// With length 0.5, 1.25 gives 0.25. An exact multiple such as 1.0 gives 0, so at the seam a loop
// shows its start, not its end.
double AnimationClip::LoopTime(double time) const {
    const auto bits = BitsOf<std::uint64_t>(time);
    if (!wrapped_.valid || wrapped_.time != bits) {
        wrapped_.inRound = std::fmod(time, static_cast<double>(length));
        wrapped_.time = bits;
        wrapped_.valid = true;
    }
    return wrapped_.inRound;
}

// The full path opens the file and names it in errors; a read or format fault passes through to
// the caller.
std::shared_ptr<AnimationClip> AnimationClip::LoadFile(const std::string& fullPath,
                                                       const std::string& relativePath) {
    return std::make_shared<AnimationClip>(FromText(ReadTextFile(fullPath), fullPath, relativePath));
}

}  // namespace Engine
