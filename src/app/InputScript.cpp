/*
 * Turns a JSON list of input events into ScriptEvents, refusing the whole list at the first entry
 * that is malformed. Loading from a file only reads the text and passes it on with the path as the
 * source name, and PlayRecord::Load sends its recorded events through the same parser. In each
 * entry the frame is checked first, then the first known key found decides the kind and which
 * other fields are required. Events come out in list order; they are not sorted by frame.
 */
#include "app/InputScript.h"

#include <cmath>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>

#include "platform/core/Utf8.h"

namespace Game {

using nlohmann::json;

namespace {
// The size is tested as a double before the narrowing: [1e39, 0] is refused because the largest
// float is about 3.4e38. Anything but exactly two numbers is refused too.
Engine::Vector2 Point(const json& v, const std::string& where) {
    // A coordinate beyond a float's range would not convert (nor write back as a number).
    const auto fits = [](const json& n) {
        return n.is_number() && std::abs(n.get<double>()) <= std::numeric_limits<float>::max();
    };
    if (!v.is_array() || v.size() != 2 || !fits(v[0]) || !fits(v[1]))
        throw std::runtime_error(where + ": expected a screen point [x, y]");
    return {v[0].get<float>(), v[1].get<float>()};
}
}  // namespace

std::vector<ScriptEvent> ParseInputScript(const std::string& text, const std::string& source) {
    // The false argument turns parse exceptions off, so bad text gives a discarded value and the
    // error can name the source.
    const json doc = json::parse(text, nullptr, false);
    if (doc.is_discarded()) throw std::runtime_error(source + ": not valid JSON");
    if (!doc.is_array()) throw std::runtime_error(source + ": expected a JSON list of input events");
    std::vector<ScriptEvent> out;
    for (std::size_t i = 0; i < doc.size(); ++i) {
        const json& e = doc[i];
        // Entries are counted from 0, so the third one is reported as "event 2".
        const std::string where = source + ": event " + std::to_string(i);
        if (!e.is_object()) throw std::runtime_error(where + ": expected an object");
        // The tests rely on short-circuit order: the value is read only once it is known to be an
        // integer. 0 and 12 pass, while -1, 2.0 and "3" do not.
        if (!e.contains("frame") || !e["frame"].is_number_integer() || e["frame"].get<std::int64_t>() < 0)
            throw std::runtime_error(where + ": \"frame\" must be a whole number from 0");
        ScriptEvent ev;
        ev.frame = e["frame"].get<std::int64_t>();
        // A missing flag is an error rather than a default, so an event cannot silently become a
        // release.
        auto needBool = [&](const char* k) {
            if (!e.contains(k) || !e[k].is_boolean())
                throw std::runtime_error(where + ": \"" + k + "\" must be true or false");
            return e[k].get<bool>();
        };
        // The order of this chain settles entries with several keys: one holding both "key" and
        // "mouse" is read as a key event and its "mouse" is ignored.
        if (e.contains("key")) {
            ev.kind = ScriptEvent::Kind::Key;
            if (!e["key"].is_string()) throw std::runtime_error(where + ": \"key\" must be a key name");
            // None stands for an unknown name here, so no scripted event can carry it.
            ev.key = Engine::KeyFromName(e["key"].get<std::string>());
            if (ev.key == Engine::KeyCode::None)
                throw std::runtime_error(where + ": unknown key '" + e["key"].get<std::string>() + "'");
            ev.down = needBool("down");
        } else if (e.contains("mouse")) {
            ev.kind = ScriptEvent::Kind::Mouse;
            ev.at = Point(e["mouse"], where);
            ev.down = needBool("down");
        } else if (e.contains("touch")) {
            ev.kind = ScriptEvent::Kind::Touch;
            if (!e["touch"].is_number_integer())
                throw std::runtime_error(where + ": \"touch\" must be a finger id");
            ev.touch = e["touch"].get<int>();
            if (!e.contains("at")) throw std::runtime_error(where + ": a touch needs \"at\"");
            ev.at = Point(e["at"], where);
            if (e.contains("phase") && !e["phase"].is_string())
                throw std::runtime_error(where + ": \"phase\" must be a touch phase name");
            // A missing phase becomes an empty string, which matches no name below and ends in the
            // same error as a misspelt one.
            const std::string phase = e.value("phase", std::string());
            if (phase == "began")
                ev.phase = Engine::TouchPhase::Began;
            else if (phase == "moved")
                ev.phase = Engine::TouchPhase::Moved;
            else if (phase == "stationary")
                ev.phase = Engine::TouchPhase::Stationary;
            else if (phase == "ended")
                ev.phase = Engine::TouchPhase::Ended;
            else if (phase == "cancelled" || phase == "canceled")
                ev.phase = Engine::TouchPhase::Canceled;
            else
                throw std::runtime_error(where +
                                         ": \"phase\" must be began, moved, stationary, ended or cancelled");
        } else if (e.contains("click")) {
            ev.kind = ScriptEvent::Kind::Click;
            if (!e["click"].is_string())
                throw std::runtime_error(where + ": \"click\" must be a button name");
            ev.button = e["click"].get<std::string>();
        } else if (e.contains("text")) {
            ev.kind = ScriptEvent::Kind::Text;
            if (!e["text"].is_string()) throw std::runtime_error(where + ": \"text\" must be a string");
            ev.text = e["text"].get<std::string>();
            if (!Engine::Utf8::IsValid(ev.text))
                throw std::runtime_error(where + ": \"text\" is not valid UTF-8");
        } else if (e.contains("pad")) {
            if (!e["pad"].is_string())
                throw std::runtime_error(where + ": \"pad\" must be a button or axis name");
            const std::string name = e["pad"].get<std::string>();
            // Axes and buttons share the "pad" key, so the name is tried as an axis first and then
            // as a button. Count is the result that means no match in both lookups.
            if (const auto axis = Engine::PadAxisFromName(name); axis != Engine::PadAxis::Count) {
                ev.kind = ScriptEvent::Kind::PadAxis;
                ev.padAxis = axis;
                // Both ends are allowed: -1, 0.5 and 1 pass, 1.01 is refused.
                if (!e.contains("value") || !e["value"].is_number() || e["value"].get<double>() < -1 ||
                    e["value"].get<double>() > 1)
                    throw std::runtime_error(where + ": \"value\" must be a number from -1 to 1");
                ev.value = e["value"].get<float>();
            } else if (const auto b = Engine::PadButtonFromName(name); b != Engine::PadButton::Count) {
                ev.kind = ScriptEvent::Kind::PadButton;
                ev.padButton = b;
                ev.down = needBool("down");
            } else {
                throw std::runtime_error(where + ": unknown pad button or axis '" + name + "'");
            }
        } else if (e.contains("focus")) {
            // Focus has no separate "down": its own value is the flag, so {"frame": 5, "focus":
            // false} stores down = false.
            ev.kind = ScriptEvent::Kind::Focus;
            ev.down = needBool("focus");
        } else {
            throw std::runtime_error(where +
                                     ": expected one of \"key\", \"mouse\", \"touch\", \"click\", \"text\", "
                                     "\"pad\", \"focus\"");
        }
        out.push_back(ev);
    }
    return out;
}

// An empty file opens without error but yields empty text, which the parser then reports as not
// valid JSON.
std::vector<ScriptEvent> LoadInputScript(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error(path + ": cannot read the input file");
    std::stringstream ss;
    ss << in.rdbuf();
    return ParseInputScript(ss.str(), path);
}

}  // namespace Game
