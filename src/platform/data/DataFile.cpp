/*
 * Reads JSON data files and turns whatever is wrong with them into a SceneFault that names the
 * file and the place. The text is parsed into a document first; a good one is then scanned again
 * for repeated keys, and a bad one is scanned again to find where it broke. Both scans are event
 * handlers that build no document. The pointer helpers spell out places inside a document for the
 * messages.
 */
#include "platform/data/DataFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <system_error>
#include <vector>

namespace Engine {

namespace {

// Collects the first parse error; every other event is accepted and thrown away.
struct ErrorLocator : nlohmann::json_sax<Json> {
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return true; }
    bool key(string_t&) override { return true; }
    bool end_object() override { return true; }
    bool start_array(std::size_t) override { return true; }
    bool end_array() override { return true; }
    // Returning false stops the scan, so the fields describe the first error.
    bool parse_error(std::size_t position, const std::string&,
                     const nlohmann::detail::exception& ex) override {
        failed = true;
        byte = position;
        what = ex.what();
        return false;
    }
    bool failed = false;
    std::size_t byte = 0;
    std::string what;
};

// Finds the first key that appears twice in one object, and the JSON pointer of its second place.
struct DuplicateKeyFinder : nlohmann::json_sax<Json> {
    // One open object or array. Its pointer is fixed when it opens, and places inside it are
    // derived from that.
    struct Level {
        bool object = false;
        std::set<std::string> keys;
        std::string key;        // object: the key being read
        std::size_t index = 0;  // array: elements begun so far
        std::string pointer;
    };
    std::vector<Level> levels;
    bool found = false;
    std::string foundPointer;  // of the duplicate
    std::string foundKey;

    // A value begins: in an array it takes the next index.
    std::string Here() {
        // The root value has no enclosing level, and its JSON pointer is the empty string.
        if (levels.empty()) return "";
        Level& top = levels.back();
        if (top.object) return PointerKey(top.pointer, top.key);
        // Reading the place also uses it up, so Here must run exactly once for each value.
        return PointerIndex(top.pointer, top.index++);
    }
    bool Value() {
        // Called for its side effect: a plain value in an array must advance the index, or later
        // elements would get the wrong pointer.
        Here();
        return true;
    }
    bool Open(bool object) {
        Level level;
        level.object = object;
        // Here must run before the push, since the new container's place is counted in its parent.
        level.pointer = Here();
        levels.push_back(std::move(level));
        return true;
    }
    bool null() override { return Value(); }
    bool boolean(bool) override { return Value(); }
    bool number_integer(number_integer_t) override { return Value(); }
    bool number_unsigned(number_unsigned_t) override { return Value(); }
    bool number_float(number_float_t, const string_t&) override { return Value(); }
    bool string(string_t&) override { return Value(); }
    bool binary(binary_t&) override { return Value(); }
    bool start_object(std::size_t) override { return Open(true); }
    bool start_array(std::size_t) override { return Open(false); }
    bool end_object() override {
        levels.pop_back();
        return true;
    }
    bool end_array() override {
        levels.pop_back();
        return true;
    }
    bool key(string_t& k) override {
        Level& top = levels.back();
        top.key = k;
        // For {"a":{"b":1,"b":2}} the inner level has pointer "/a"; the second "b" fails to
        // insert, foundPointer becomes "/a/b" and the scan stops. Equal keys in different objects
        // do not clash, as each level has its own set.
        if (!top.keys.insert(k).second) {
            found = true;
            foundKey = k;
            foundPointer = PointerKey(top.pointer, k);
            return false;
        }
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        return false;
    }
};

// "[json.exception.parse_error.101] parse error at line 1, column 5: syntax error ..." -> "syntax error ..."
std::string ParserReason(const std::string& what) {
    // The position in the parser's text is cut off because ParseJsonText states its own. Without a
    // ": " the text is kept whole.
    const auto colon = what.find(": ");
    return colon == std::string::npos ? what : what.substr(colon + 2);
}

}  // namespace

// Binary mode keeps line endings as they are in the file, so byte positions in parse errors match
// it. An empty file gives an empty string, which ParseJsonText then rejects as invalid JSON.
std::string ReadTextFile(const std::string& path) {
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) throw SceneFault(path + ": cannot read: no such file");
    if (!std::filesystem::is_regular_file(path, ec))
        throw SceneFault(path + ": cannot read: not a regular file");
    std::ifstream in(path, std::ios::binary);
    if (!in) throw SceneFault(path + ": cannot read: " + std::strerror(errno));
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) throw SceneFault(path + ": cannot read: " + std::strerror(errno));
    return text.str();
}

Json ParseJsonText(const std::string& text, const std::string& file) {
    // With exceptions turned off, a syntax error gives a discarded value instead of a throw.
    Json doc = Json::parse(text, nullptr, false);
    if (!doc.is_discarded()) {
        // The parser lets the last of two equal keys win; in a data file that hides a mistake.
        DuplicateKeyFinder duplicates;
        Json::sax_parse(text, &duplicates);
        if (duplicates.found)
            throw DataFault(file, duplicates.foundPointer,
                            "the key '" + duplicates.foundKey + "' appears twice");
        return doc;
    }
    ErrorLocator locator;
    Json::sax_parse(text, &locator);
    std::size_t line = 1, column = 1;
    const std::size_t end = std::min(locator.byte > 0 ? locator.byte - 1 : 0, text.size());
    for (std::size_t i = 0; i < end; ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    std::string message = file + ": invalid JSON at byte " + std::to_string(locator.byte) + " (line " +
                          std::to_string(line) + ", column " + std::to_string(column) + ")";
    if (locator.failed) message += ": " + ParserReason(locator.what);
    throw SceneFault(message);
}

Json ParseJsonFile(const std::string& path) {
    return ParseJsonText(ReadTextFile(path), path);
}

// Escapes a key as JSON Pointer requires, so a slash in it is not taken for a step down: "a/b~c"
// under "" gives "/a~1b~0c". Going character by character keeps the '~' of an added "~1" from
// being escaped again.
std::string PointerKey(const std::string& pointer, const std::string& key) {
    std::string out = pointer + "/";
    for (char c : key) {
        if (c == '~')
            out += "~0";
        else if (c == '/')
            out += "~1";
        else
            out += c;
    }
    return out;
}

std::string PointerIndex(const std::string& pointer, std::size_t index) {
    return pointer + "/" + std::to_string(index);
}

// Returns the fault for the caller to throw. The root's empty pointer is shown as "/" so that the
// message still names a place.
SceneFault DataFault(const std::string& file, const std::string& pointer, const std::string& what) {
    return SceneFault(file + ": " + (pointer.empty() ? std::string("/") : pointer) + ": " + what);
}

// The parser's three number types read as one kind, since a data file's author sees no difference.
// The default takes binary and discarded values.
std::string JsonKind(const Json& value) {
    switch (value.type()) {
        case Json::value_t::null:
            return "null";
        case Json::value_t::boolean:
            return "a boolean";
        case Json::value_t::string:
            return "a string";
        case Json::value_t::array:
            return "an array";
        case Json::value_t::object:
            return "an object";
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
        case Json::value_t::number_float:
            return "a number";
        default:
            return "an unsupported value";
    }
}

}  // namespace Engine
