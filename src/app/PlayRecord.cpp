/*
 * Turns a finished run into a JSON file and turns that file back into a PlayRecord for a replay.
 * Write streams the text through WriteTo, while ToJson builds the same content as one tree; both
 * draw on Head, Hex and EventJson, which keeps the two forms alike. Load goes the other way: it
 * checks the build version before the fields below it, checks a value's type before reading it,
 * and hands the events to the input script parser. A key or number format changed on the writing
 * side has to change in Load as well. PruneReplays limits how many saved files a folder holds.
 */
#include "app/PlayRecord.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <stdexcept>

#ifndef AR_BUILD_VERSION
// Load compares this text with the one in the file, so builds that define no version of their own
// accept one another's records.
#define AR_BUILD_VERSION "arrow-runner unknown"
#endif

namespace Game {

using nlohmann::ordered_json;

namespace {
// These words become the phase of a touch event and are read back by ParseInputScript, so their
// spelling is part of the file format: Canceled is stored as "cancelled".
const char* PhaseName(Engine::TouchPhase p) {
    switch (p) {
        case Engine::TouchPhase::Began:
            return "began";
        case Engine::TouchPhase::Moved:
            return "moved";
        case Engine::TouchPhase::Stationary:
            return "stationary";
        case Engine::TouchPhase::Ended:
            return "ended";
        case Engine::TouchPhase::Canceled:
            return "cancelled";
    }
    return "began";
}

// A whole number of digits in `base` only: std::stoull alone also takes a sign (wrapping "-1" round to
// the largest value), leading blanks and trailing garbage.
bool ParseWhole(const std::string& s, int base, std::uint64_t& out) {
    // Twenty digits are enough for the largest 64-bit value, 18446744073709551615; a longer text
    // is refused even if the extra digits are leading zeros.
    if (s.empty() || s.size() > 20) return false;
    for (char c : s)
        if (!(base == 16 ? std::isxdigit(static_cast<unsigned char>(c))
                         : std::isdigit(static_cast<unsigned char>(c))))
            return false;
    // Twenty digits can still be too large: 99999999999999999999 makes std::stoull throw, which
    // becomes false with out left as it was.
    try {
        out = std::stoull(s, nullptr, base);
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

// Pads to sixteen digits, so 255 becomes 00000000000000ff; the seventeenth place in the buffer is
// for the closing null.
std::string Hex(std::uint64_t v) {
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
    return buf;
}
}  // namespace

std::string PlayRecord::BuildVersion() {
    return AR_BUILD_VERSION;
}

// Writes the frame and then just the fields that the event's kind uses, so the other members of
// the ScriptEvent are not kept. Focus has no member of its own and takes its state from down.
ordered_json EventJson(const ScriptEvent& e) {
    ordered_json j;
    j["frame"] = e.frame;
    switch (e.kind) {
        case ScriptEvent::Kind::Key:
            j["key"] = Engine::KeyName(e.key);
            j["down"] = e.down;
            break;
        case ScriptEvent::Kind::Mouse:
            j["mouse"] = {e.at.x, e.at.y};
            j["down"] = e.down;
            break;
        case ScriptEvent::Kind::Touch:
            j["touch"] = e.touch;
            j["at"] = {e.at.x, e.at.y};
            j["phase"] = PhaseName(e.phase);
            break;
        case ScriptEvent::Kind::Click:
            j["click"] = e.button;
            break;
        case ScriptEvent::Kind::Text:
            j["text"] = e.text;
            break;
        case ScriptEvent::Kind::PadButton:
            j["pad"] = Engine::PadButtonName(e.padButton);
            j["down"] = e.down;
            break;
        case ScriptEvent::Kind::PadAxis:
            j["pad"] = Engine::PadAxisName(e.padAxis);
            j["value"] = e.value;
            break;
        case ScriptEvent::Kind::Focus:
            j["focus"] = e.down;
            break;
    }
    return j;
}

namespace {
// Everything but the two lists, in the order the file keeps.
ordered_json Head(const PlayRecord& r) {
    ordered_json j;
    j["version"] = r.version;
    // Text: a 64-bit seed does not survive every JSON reader as a number.
    j["seed"] = std::to_string(r.seed);
    j["stage"] = r.stage;
    // An unset phase is stored as null instead of being left out, because Load demands that the
    // key be there.
    j["phase"] = r.phase ? ordered_json(Engine::EnumName(*r.phase)) : ordered_json(nullptr);
    j["platform"] = r.platform == Engine::PlatformKind::Phone ? "phone" : "desktop";
    j["prefs"] = r.prefs;
    j["frames"] = r.frames;
    j["plays"] = r.plays;
    return j;
}

// One member list of the top object as dump(1) lays it out: each element on its own lines, two spaces in.
template <class List, class ToJson>
void WriteList(std::ostream& out, const char* key, const List& list, ToJson toJson) {
    out << ",\n " << ordered_json(key).dump() << ": ";
    if (list.empty()) {
        out << "[]";
        return;
    }
    out << "[\n";
    std::string text;
    for (std::size_t i = 0; i < list.size(); ++i) {
        text = toJson(list[i]).dump(1);
        std::size_t from = 0;
        // dump escapes line breaks inside strings, so a break found here is layout and the line
        // after it needs the two spaces too: an event's inner line goes from one space to three.
        // The last line has no break and is written after the loop.
        for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', from)) {
            out << "  ";
            out.write(text.data() + from, static_cast<std::streamsize>(at + 1 - from));
            from = at + 1;
        }
        out << "  ";
        out.write(text.data() + from, static_cast<std::streamsize>(text.size() - from));
        out << (i + 1 < list.size() ? ",\n" : "\n");
    }
    out << " ]";
}
}  // namespace

ordered_json PlayRecord::ToJson() const {
    ordered_json j = Head(*this);
    auto hashList = ordered_json::array();
    for (std::uint64_t h : hashes)
        hashList.push_back(Hex(h));
    j["stateHashes"] = hashList;
    auto list = ordered_json::array();
    for (const ScriptEvent& e : events)
        list.push_back(EventJson(e));
    j["events"] = list;
    return j;
}

void PlayRecord::WriteTo(std::ostream& out) const {
    // The text of ToJson().dump(1), written list element by list element: a long run's record (hundreds
    // of thousands of events) as one JSON tree took about 100 MB and 300 ms at every play's end.
    const std::string head = Head(*this).dump(1);
    out.write(head.data(), static_cast<std::streamsize>(head.size() - 2));  // all but its closing "\n}"
    WriteList(out, "stateHashes", hashes, [](std::uint64_t h) { return ordered_json(Hex(h)); });
    WriteList(out, "events", events, [](const ScriptEvent& e) { return EventJson(e); });
    out << "\n}\n";
}

void PlayRecord::Write(const std::string& path) const {
    // Written beside and renamed into place, so that a killed run never leaves half a record.
    const std::string tmp = path + ".part";
    {
        // The inner block closes the stream before the rename, so the buffered tail is handed over
        // before the file gets its final name.
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out) throw std::runtime_error(path + ": cannot write the recorded play");
        WriteTo(out);
        if (!out) throw std::runtime_error(path + ": cannot write the recorded play");
    }
    std::error_code ec;
    // The error_code form does not throw filesystem_error, so the caller gets a runtime_error that
    // starts with the path, as for the other failures here.
    std::filesystem::rename(tmp, path, ec);
    if (ec) throw std::runtime_error(path + ": cannot write the recorded play: " + ec.message());
}

PlayRecord PlayRecord::Load(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error(path + ": cannot read the recorded play");
    std::stringstream ss;
    ss << in.rdbuf();
    // With exceptions off, broken JSON comes back as a discarded value, and the test below can
    // name the file.
    const nlohmann::json doc = nlohmann::json::parse(ss.str(), nullptr, false);
    if (doc.is_discarded() || !doc.is_object())
        throw std::runtime_error(path + ": not a recorded play (expected a JSON object)");
    // The ok argument is worked out before the call, so callers repeat doc.contains ahead of
    // doc[key]: indexing a const json with a missing key is undefined.
    auto need = [&](const char* key, bool ok) {
        if (!doc.contains(key) || !ok)
            throw std::runtime_error(path + ": /" + key + " is missing or of the wrong type");
    };
    need("version", doc.contains("version") && doc["version"].is_string());
    PlayRecord r;
    r.version = doc["version"].get<std::string>();
    // Checked before the remaining fields, so a record from another build is reported as such and
    // not as a missing or wrong field.
    if (r.version != BuildVersion())
        throw std::runtime_error(path + ": recorded by " + r.version + ", but this is " + BuildVersion() +
                                 "; a play replays only on the build that recorded it");
    need("seed", doc.contains("seed") && doc["seed"].is_string());
    if (!ParseWhole(doc["seed"].get<std::string>(), 10, r.seed))
        throw std::runtime_error(path + ": /seed is not a whole number");
    need("stage", doc.contains("stage") && doc["stage"].is_string());
    r.stage = doc["stage"].get<std::string>();
    if (r.stage != "level" && r.stage != "timed")
        throw std::runtime_error(path + ": /stage must be level or timed");
    need("phase", doc.contains("phase") && (doc["phase"].is_null() || doc["phase"].is_string()));
    if (doc["phase"].is_string()) {
        const auto& names = Engine::EnumNames<Status>::names;
        const std::string name = doc["phase"].get<std::string>();
        // The position in names is cast straight to Status, which holds only while the names stand
        // in the order of the enum values, counted from 0.
        for (std::size_t i = 0; i < names.size(); ++i)
            if (name == names[i]) r.phase = static_cast<Status>(i);
        if (!r.phase) throw std::runtime_error(path + ": /phase: unknown phase '" + name + "'");
    }
    need("platform", doc.contains("platform") && doc["platform"].is_string());
    if (doc["platform"] != "phone" && doc["platform"] != "desktop")
        throw std::runtime_error(path + ": /platform must be desktop or phone");
    r.platform = doc["platform"] == "phone" ? Engine::PlatformKind::Phone : Engine::PlatformKind::Desktop;
    need("prefs", doc.contains("prefs") && doc["prefs"].is_object());
    for (const auto& [k, v] : doc["prefs"].items()) {
        if (!v.is_string()) throw std::runtime_error(path + ": /prefs/" + k + " must be text");
        r.prefs[k] = v.get<std::string>();
    }
    // A count past the signed range reads back negative, and is refused with the negative ones.
    need("frames", doc.contains("frames") && doc["frames"].is_number_integer() &&
                       doc["frames"].get<std::int64_t>() >= 0);
    r.frames = doc["frames"].get<std::int64_t>();
    // The record keeps plays as an int, so the count is compared as 64 bits first: 2147483648 is
    // refused here, before get<int> could narrow it.
    need("plays", doc.contains("plays") && doc["plays"].is_number_integer() &&
                      doc["plays"].get<std::int64_t>() >= 0 &&
                      doc["plays"].get<std::int64_t>() <= std::numeric_limits<int>::max());
    r.plays = doc["plays"].get<int>();
    need("stateHashes", doc.contains("stateHashes") && doc["stateHashes"].is_array());
    for (const auto& h : doc["stateHashes"]) {
        if (!h.is_string()) throw std::runtime_error(path + ": /stateHashes holds a non-text entry");
        std::uint64_t value = 0;
        // Sixteen hex digits are 64 bits. ParseWhole alone would let up to twenty through; shorter
        // text is fine, and ff reads as 255.
        if (h.get<std::string>().size() > 16 || !ParseWhole(h.get<std::string>(), 16, value))
            throw std::runtime_error(path + ": /stateHashes holds a non-hex entry");
        r.hashes.push_back(value);
    }
    need("events", doc.contains("events") && doc["events"].is_array());
    // Goes back to text so that the parser of input scripts does the checking; the second argument
    // makes its errors point into this file's events.
    r.events = ParseInputScript(doc["events"].dump(), path + ": /events");
    return r;
}

void PruneReplays(const std::string& folder, std::size_t keep) {
    std::error_code ec;
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        if (entry.is_regular_file(ec) && entry.path().extension() == ".json") files.push_back(entry.path());
    if (files.size() <= keep) return;
    std::sort(files.begin(), files.end());
    // With 7 files and keep 5, i takes 0 and 1, the first two names. A file that cannot be removed
    // is passed over.
    for (std::size_t i = 0; i + keep < files.size(); ++i)
        std::filesystem::remove(files[i], ec);
}

}  // namespace Game
