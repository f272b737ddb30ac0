/*
 * Turns a controller's JSON file into an AnimatorController whose states, clips and parameters
 * refer to each other by index. LoadFile works out the assets folder, parses the file and hands
 * the document to a ControllerReader, which fills the controller in place. Parameters and clips
 * are read before states, because states and their conditions look them up by name. The first
 * problem found throws and ends the load, so a controller that is returned has passed every check
 * here, and the playing code can use its indices without testing them again.
 */
#include "platform/anim/AnimatorController.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <nlohmann/json.hpp>

#include "platform/data/AssetDatabase.h"
#include "platform/data/DataFile.h"

namespace Engine {

// A linear search that returns the first match. The reader refuses duplicate names, so in a loaded
// controller it is the only match.
std::optional<std::size_t> AnimatorController::FindState(const std::string& name) const {
    for (std::size_t i = 0; i < states.size(); ++i)
        if (states[i].name == name) return i;
    return std::nullopt;
}

// The index returned is what a condition stores, so the order of `parameters` must not change once
// states have been read.
std::optional<std::size_t> AnimatorController::FindParameter(const std::string& name) const {
    for (std::size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i].name == name) return i;
    return std::nullopt;
}

namespace {

// Reads one controller file; every complaint names the file and the JSON pointer.
class ControllerReader {
  public:
    // Keeps a reference to `frames`, which must outlive the reader.
    ControllerReader(std::string file, AssetDatabase& frames) : file_(std::move(file)), frames_(frames) {}

    // `doc` must be an object; LoadFile checks that before calling. The order of the calls
    // matters: each section looks up names only in those already read.
    void Read(const Json& doc, AnimatorController& out) {
        Keys(doc, "", {"parameters", "clips", "states", "entry"});
        ReadParameters(Required(doc, "", "parameters", Kind::Array), out);
        ReadClips(Required(doc, "", "clips", Kind::Array), out);
        const Json& states = Required(doc, "", "states", Kind::Array);
        if (states.empty()) Fail("/states", "a controller needs at least one state");
        // Names first, so that transitions may point forward.
        for (std::size_t i = 0; i < states.size(); ++i) {
            const std::string sp = PointerIndex("/states", i);
            if (!states[i].is_object()) Fail(sp, "expected a state object, got " + JsonKind(states[i]));
            AnimatorState s;
            s.name = Text(Required(states[i], sp, "name", Kind::String), PointerKey(sp, "name"));
            // Looked up before the push, so a state is not compared with itself.
            if (out.FindState(s.name)) Fail(PointerKey(sp, "name"), "a second state named '" + s.name + "'");
            out.states.push_back(std::move(s));
        }
        // The first pass pushed one state for each entry, so index i means the same state in both
        // lists. No state is added from here on, which keeps the reference to out.states[i] valid.
        for (std::size_t i = 0; i < states.size(); ++i)
            ReadState(states[i], PointerIndex("/states", i), out, out.states[i]);
        const std::string entry = Text(Required(doc, "", "entry", Kind::String), "/entry");
        const auto e = out.FindState(entry);
        if (!e) Fail("/entry", "no state named '" + entry + "'");
        out.entry = *e;
    }

  private:
    enum class Kind { Array, Object, String, Number, Bool };

    // Does not return, so code after a failed check may use the value at once, as in `if (!e)
    // Fail(...)` followed by `*e`.
    [[noreturn]] void Fail(const std::string& pointer, const std::string& what) const {
        throw DataFault(file_, pointer, what);
    }

    // Refuses keys outside `allowed`, so a misspelt optional key is reported instead of silently
    // leaving its default: "Loop" in a clip fails with the list "name, fps, loop, frames, events".
    // Call it on objects only, since items() on an array gives the indices as keys.
    void Keys(const Json& obj, const std::string& pointer, std::initializer_list<const char*> allowed) const {
        for (const auto& [key, value] : obj.items())
            // A named copy: lambdas capture structured bindings only from clang 16 (the browser
            // build's compiler is older).
            if (const std::string& name = key;
                std::none_of(allowed.begin(), allowed.end(), [&](const char* k) { return name == k; })) {
                std::string list;
                for (const char* k : allowed)
                    list += (list.empty() ? "" : ", ") + std::string(k);
                Fail(PointerKey(pointer, key), "unknown key '" + key + "' (expected " + list + ")");
            }
    }

    // Integers and fractions both count as Number, so 12 and 12.5 are accepted alike. A JSON null
    // matches none of the kinds.
    static bool Is(const Json& v, Kind k) {
        switch (k) {
            case Kind::Array:
                return v.is_array();
            case Kind::Object:
                return v.is_object();
            case Kind::String:
                return v.is_string();
            case Kind::Number:
                return v.is_number();
            case Kind::Bool:
                return v.is_boolean();
        }
        return false;
    }
    // The words complete the message "expected ..., got ..." and so carry their own article.
    static const char* KindName(Kind k) {
        switch (k) {
            case Kind::Array:
                return "an array";
            case Kind::Object:
                return "an object";
            case Kind::String:
                return "a string";
            case Kind::Number:
                return "a number";
            case Kind::Bool:
                return "true or false";
        }
        return "?";
    }

    // Null means the key is absent. A key that is present with the wrong kind, null included, is a
    // fault and not treated as absent. The pointer leads into the document and is good only as
    // long as that lives.
    const Json* Optional(const Json& obj, const std::string& pointer, const char* key, Kind kind) const {
        const auto it = obj.find(key);
        if (it == obj.end()) return nullptr;
        if (!Is(*it, kind))
            Fail(PointerKey(pointer, key),
                 std::string("expected ") + KindName(kind) + ", got " + JsonKind(*it));
        return &*it;
    }
    // The object check comes first because find on any other kind simply finds nothing, and the
    // message would then wrongly speak of a missing key. A missing key is reported at the object
    // that should hold it, having no place of its own.
    const Json& Required(const Json& obj, const std::string& pointer, const char* key, Kind kind) const {
        if (!obj.is_object())
            Fail(pointer.empty() ? "" : pointer, "expected an object, got " + JsonKind(obj));
        const Json* v = Optional(obj, pointer, key, kind);
        if (!v) Fail(pointer, std::string("missing \"") + key + "\"");
        return *v;
    }
    // For names that others refer to. References such as a state's "clip" skip this check: an
    // empty one matches no name and fails in the lookup.
    std::string Text(const Json& v, const std::string& pointer) const {
        std::string s = v.get<std::string>();
        if (s.empty()) Fail(pointer, "must not be empty");
        return s;
    }
    // Checked as a double, before the narrowing to float. The limit is the same on both sides of
    // zero, and 1e9 itself still passes; callers add their own lower bounds.
    float Number(const Json& v, const std::string& pointer) const {
        const double d = v.get<double>();
        if (!std::isfinite(d) || std::fabs(d) > 1e9) Fail(pointer, "out of range");
        return static_cast<float>(d);
    }

    void ReadParameters(const Json& list, AnimatorController& out) {
        for (std::size_t i = 0; i < list.size(); ++i) {
            const std::string p = PointerIndex("/parameters", i);
            const Json& j = list[i];
            if (!j.is_object()) Fail(p, "expected a parameter object, got " + JsonKind(j));
            Keys(j, p, {"name", "type", "default"});
            AnimatorParameter par;
            par.name = Text(Required(j, p, "name", Kind::String), PointerKey(p, "name"));
            // Bools and triggers share one set of names, so a Bool and a Trigger cannot be called
            // the same.
            if (out.FindParameter(par.name))
                Fail(PointerKey(p, "name"), "a second parameter named '" + par.name + "'");
            const std::string type = Required(j, p, "type", Kind::String).get<std::string>();
            if (type == "Bool")
                par.type = AnimatorParameter::Type::Bool;
            else if (type == "Trigger")
                par.type = AnimatorParameter::Type::Trigger;
            else
                Fail(PointerKey(p, "type"), "unknown parameter type '" + type + "' (Bool, Trigger)");
            // Without "default" the parameter keeps the value it was constructed with. A trigger
            // may not have one, not even false.
            if (const Json* d = Optional(j, p, "default", Kind::Bool)) {
                if (par.type != AnimatorParameter::Type::Bool)
                    Fail(PointerKey(p, "default"), "only a Bool has a default");
                par.defaultBool = d->get<bool>();
            }
            out.parameters.push_back(std::move(par));
        }
    }

    void ReadClips(const Json& list, AnimatorController& out) {
        for (std::size_t i = 0; i < list.size(); ++i) {
            const std::string p = PointerIndex("/clips", i);
            const Json& j = list[i];
            if (!j.is_object()) Fail(p, "expected a clip object, got " + JsonKind(j));
            Keys(j, p, {"name", "fps", "loop", "frames", "events"});
            AnimationClipData clip;
            clip.name = Text(Required(j, p, "name", Kind::String), PointerKey(p, "name"));
            for (const auto& c : out.clips)
                if (c.name == clip.name)
                    Fail(PointerKey(p, "name"), "a second clip named '" + clip.name + "'");
            // Without "fps" the clip keeps its initial rate, which then goes through the same
            // check as a given one.
            if (const Json* fps = Optional(j, p, "fps", Kind::Number))
                clip.fps = Number(*fps, PointerKey(p, "fps"));
            // At 0 the frame index, time times fps, would stay 0 and the clip would never leave
            // its first frame.
            if (!(clip.fps > 0)) Fail(PointerKey(p, "fps"), "must be above 0");
            if (const Json* loop = Optional(j, p, "loop", Kind::Bool)) clip.loop = loop->get<bool>();
            const std::string fp = PointerKey(p, "frames");
            const Json& frames = Required(j, p, "frames", Kind::Array);
            // Animator::ShowFrame takes the frame index modulo the count for a looping clip and
            // falls back on the last frame otherwise; both need at least one frame.
            if (frames.empty()) Fail(fp, "a clip needs at least one frame");
            for (std::size_t f = 0; f < frames.size(); ++f) {
                const std::string framePointer = PointerIndex(fp, f);
                if (!frames[f].is_string())
                    Fail(framePointer, "expected an SVG path, got " + JsonKind(frames[f]));
                const std::string path = frames[f].get<std::string>();
                // `frames` and `framePaths` grow together, as the player reads both with one
                // index. A fault from loading is thrown again with the pointer of the frame that
                // caused it, such as /clips/0/frames/2.
                try {
                    clip.frames.push_back(frames_.Load<SpriteAsset>(path));
                    clip.framePaths.push_back(AssetDatabase::NormalizePath(path));
                } catch (const SceneFault& e) {
                    Fail(framePointer, e.what());
                }
            }
            if (const Json* events = Optional(j, p, "events", Kind::Array))
                for (std::size_t e = 0; e < events->size(); ++e) {
                    const std::string ep = PointerIndex(PointerKey(p, "events"), e);
                    const Json& ej = (*events)[e];
                    if (!ej.is_object()) Fail(ep, "expected an event object, got " + JsonKind(ej));
                    Keys(ej, ep, {"time", "method", "arg"});
                    AnimationClipData::Event ev;
                    ev.time = Number(Required(ej, ep, "time", Kind::Number), PointerKey(ep, "time"));
                    // Needs the clip's length, so events are read after fps and frames. Both ends
                    // are allowed, and the small margin lets through a time at the very end that
                    // rounding has put just above the length.
                    if (ev.time < 0 || ev.time > clip.Length() + 1e-6f)
                        Fail(PointerKey(ep, "time"),
                             "must lie within the clip (0 to " + std::to_string(clip.Length()) + " s)");
                    ev.method = Text(Required(ej, ep, "method", Kind::String), PointerKey(ep, "method"));
                    // An empty string is a valid argument and differs from none: with "arg"
                    // present, even empty, the event is refused by a method that takes no
                    // argument.
                    if (const Json* arg = Optional(ej, ep, "arg", Kind::String))
                        ev.argument = arg->get<std::string>();
                    clip.events.push_back(std::move(ev));
                }
            // The player fires events in list order, so they must be sorted by time. Stable, so
            // that events at the same time keep their order in the file: A at 0.5, B at 0.2 and C
            // at 0.5 become B, A, C.
            std::stable_sort(clip.events.begin(), clip.events.end(),
                             [](const auto& a, const auto& b) { return a.time < b.time; });
            out.clips.push_back(std::move(clip));
        }
    }

    // Fills in the state whose name Read has already stored. `ctl` is the controller being built,
    // with its parameters, clips and all state names in place.
    void ReadState(const Json& j, const std::string& p, const AnimatorController& ctl, AnimatorState& s) {
        Keys(j, p, {"name", "clip", "speed", "transitions"});
        const std::string clip = Required(j, p, "clip", Kind::String).get<std::string>();
        const auto it =
            std::find_if(ctl.clips.begin(), ctl.clips.end(), [&](const auto& c) { return c.name == clip; });
        if (it == ctl.clips.end()) Fail(PointerKey(p, "clip"), "no clip named '" + clip + "'");
        // The distance from the start is the index: the third clip gives 2. It stays right when
        // the vector's storage moves, which a pointer would not.
        s.clip = static_cast<std::size_t>(it - ctl.clips.begin());
        if (const Json* speed = Optional(j, p, "speed", Kind::Number))
            s.speed = Number(*speed, PointerKey(p, "speed"));
        // 0 is allowed: time then stands still in this state, and it can be left by a transition
        // without an exit time or by Play.
        if (s.speed < 0) Fail(PointerKey(p, "speed"), "cannot be negative");
        const Json* list = Optional(j, p, "transitions", Kind::Array);
        if (!list) return;
        // File order is kept and acts as priority, since the player takes the first transition
        // that holds.
        for (std::size_t i = 0; i < list->size(); ++i) {
            const std::string tp = PointerIndex(PointerKey(p, "transitions"), i);
            const Json& tj = (*list)[i];
            if (!tj.is_object()) Fail(tp, "expected a transition object, got " + JsonKind(tj));
            Keys(tj, tp, {"to", "when", "exitTime"});
            AnimatorTransition t;
            const std::string to = Required(tj, tp, "to", Kind::String).get<std::string>();
            // Finds states further down the list too, and the state itself, so a transition may
            // restart its own state.
            const auto target = ctl.FindState(to);
            if (!target) Fail(PointerKey(tp, "to"), "no state named '" + to + "'");
            t.to = *target;
            if (const Json* exit = Optional(tj, tp, "exitTime", Kind::Number)) {
                // Measured in clip lengths, not seconds: 1 is the end of the first pass, and 2.5
                // on a looping clip is halfway through the third. There is no upper bound of 1 for
                // that reason.
                t.exitTime = Number(*exit, PointerKey(tp, "exitTime"));
                if (*t.exitTime < 0) Fail(PointerKey(tp, "exitTime"), "cannot be negative");
            }
            // An empty "when" list adds nothing and so counts as none in the check below.
            if (const Json* when = Optional(tj, tp, "when", Kind::Array))
                for (std::size_t c = 0; c < when->size(); ++c)
                    t.conditions.push_back(
                        ReadCondition((*when)[c], PointerIndex(PointerKey(tp, "when"), c), ctl));
            // With neither, it would be taken on every frame.
            if (t.conditions.empty() && !t.exitTime)
                Fail(tp, "a transition needs \"when\" conditions or an \"exitTime\"");
            s.transitions.push_back(std::move(t));
        }
    }

    // Two forms are accepted: {"bool": "Open", "is": true} and {"trigger": "Hit"}. The name
    // becomes an index into the controller's parameters.
    AnimatorCondition ReadCondition(const Json& j, const std::string& p, const AnimatorController& ctl) {
        if (!j.is_object()) Fail(p, "expected a condition object, got " + JsonKind(j));
        Keys(j, p, {"bool", "is", "trigger"});
        const bool isBool = j.contains("bool"), isTrigger = j.contains("trigger");
        // Equal flags mean that both keys are there or neither is; either way the condition is
        // ambiguous.
        if (isBool == isTrigger) Fail(p, "a condition names one \"bool\" (with \"is\") or one \"trigger\"");
        const char* key = isBool ? "bool" : "trigger";
        const std::string name = Required(j, p, key, Kind::String).get<std::string>();
        const auto par = ctl.FindParameter(name);
        if (!par) Fail(PointerKey(p, key), "no parameter named '" + name + "'");
        // The player picks its test by the parameter's type, not by the key used here, so a Bool
        // named under "trigger" would be compared with an `is` that the file never gave.
        const auto want = isBool ? AnimatorParameter::Type::Bool : AnimatorParameter::Type::Trigger;
        if (ctl.parameters[*par].type != want)
            Fail(PointerKey(p, key),
                 "'" + name + "' is not a " + (isBool ? "Bool" : "Trigger") + " parameter");
        AnimatorCondition c;
        c.parameter = *par;
        // A bool condition must state the value it waits for; there is no default. On a trigger
        // "is" is refused rather than ignored.
        if (isBool)
            c.is = Required(j, p, "is", Kind::Bool).get<bool>();
        else if (j.contains("is"))
            Fail(PointerKey(p, "is"), "a trigger condition has no \"is\"");
        return c;
    }

    std::string file_;
    AssetDatabase& frames_;
};

}  // namespace

// Cuts the relative path off the end of the full one: "/game/assets/anim/door.json" with
// "anim/door.json" leaves "/game/assets/". The sizes are compared first, since the unsigned
// subtraction would wrap if the relative path were longer. If the full path does not end in the
// relative one, the root stays empty.
std::shared_ptr<AnimatorController> AnimatorController::LoadFile(const std::string& fullPath,
                                                                 const std::string& relativePath) {
    // Frame paths are relative to the same assets folder as the controller itself.
    std::string root =
        fullPath.size() >= relativePath.size() && fullPath.compare(fullPath.size() - relativePath.size(),
                                                                   relativePath.size(), relativePath) == 0
            ? fullPath.substr(0, fullPath.size() - relativePath.size())
            : std::string();
    // Leaves "/game/assets" in the example. A root of "/" alone becomes empty.
    if (!root.empty() && root.back() == '/') root.pop_back();
    // Lives only for this call; the clips keep what its Load returned.
    AssetDatabase frames(root);
    const Json doc = ParseJsonFile(fullPath);
    auto out = std::make_shared<AnimatorController>();
    out->path = relativePath;
    // Tested here because the reader starts by listing the document's keys: an array would be
    // reported as having an unknown key '0'.
    if (!doc.is_object()) throw DataFault(fullPath, "", "expected a controller object, got " + JsonKind(doc));
    // If a fault is thrown, the half-filled controller is released with `out` and the caller gets
    // none.
    ControllerReader(fullPath, frames).Read(doc, *out);
    return out;
}

}  // namespace Engine
