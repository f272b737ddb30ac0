/*
 * Takes SVG text as a sprite asset after light checks and works out its size in CSS pixels,
 * without a full XML parse. FromText limits the byte size and element count, finds the root
 * element, reads its start tag's attributes and settles width and height from them, with the
 * viewBox as fallback. The helpers report failure through their return values, and FromText turns
 * it into a SceneFault naming the asset. The text itself is kept unchanged.
 */
#include "platform/data/SpriteAsset.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <map>
#include <optional>
#include <vector>

#include "platform/core/Object.h"
#include "platform/data/DataFile.h"

namespace Engine {

namespace {

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Skips the prolog (BOM, XML declaration, comments, doctype) and returns where the root element's
// '<' is, or npos.
std::size_t FindRootElement(const std::string& s) {
    std::size_t i = 0;
    if (s.compare(0, 3, "\xEF\xBB\xBF") == 0) i = 3;
    while (i < s.size()) {
        while (i < s.size() && IsSpace(s[i]))
            ++i;
        if (i >= s.size() || s[i] != '<') return std::string::npos;
        if (s.compare(i, 4, "<!--") == 0) {
            // Searching begins after the four opening characters, so that "<!-->" does not count
            // as a complete comment.
            const auto end = s.find("-->", i + 4);
            if (end == std::string::npos) return std::string::npos;
            i = end + 3;
        } else if (s.compare(i, 2, "<?") == 0) {
            const auto end = s.find("?>", i + 2);
            if (end == std::string::npos) return std::string::npos;
            i = end + 2;
        } else if (s.compare(i, 9, "<!DOCTYPE") == 0) {
            // An internal subset in brackets may hold '>' characters.
            int depth = 0;
            // In <!DOCTYPE svg [<!ENTITY a "b">]> the first '>' is met at depth 1 and passed over;
            // the last one, at depth 0, ends the declaration.
            std::size_t j = i + 9;
            for (; j < s.size(); ++j) {
                if (s[j] == '[')
                    ++depth;
                else if (s[j] == ']')
                    --depth;
                else if (s[j] == '>' && depth <= 0)
                    break;
            }
            if (j >= s.size()) return std::string::npos;
            i = j + 1;
        } else {
            return i;
        }
    }
    return std::string::npos;
}

// Attributes of the start tag beginning at `open` (which points at "<svg").
std::optional<std::map<std::string, std::string>> ReadAttributes(const std::string& s, std::size_t open) {
    std::map<std::string, std::string> attrs;
    std::size_t i = open + 4;
    while (true) {
        while (i < s.size() && IsSpace(s[i]))
            ++i;
        if (i >= s.size()) return std::nullopt;
        if (s[i] == '>' || s[i] == '/') return attrs;
        const std::size_t nameStart = i;
        while (i < s.size() && !IsSpace(s[i]) && s[i] != '=' && s[i] != '>' && s[i] != '/')
            ++i;
        const std::string name = s.substr(nameStart, i - nameStart);
        while (i < s.size() && IsSpace(s[i]))
            ++i;
        // A name without a value makes the whole tag malformed, as XML has no bare attributes.
        if (i >= s.size() || s[i] != '=') return std::nullopt;
        ++i;
        while (i < s.size() && IsSpace(s[i]))
            ++i;
        if (i >= s.size() || (s[i] != '"' && s[i] != '\'')) return std::nullopt;
        const char quote = s[i++];
        // The value runs to the matching quote, so a '>', a '/' or the other kind of quote inside
        // it does not end the tag.
        const std::size_t end = s.find(quote, i);
        if (end == std::string::npos) return std::nullopt;
        // emplace keeps the first value if a name is repeated. Entities in the value are not
        // decoded.
        attrs.emplace(name, s.substr(i, end - i));
        i = end + 1;
    }
}

// Absent comes from FromText's own lookup, not from ParseLength. Absent and Relative both mean
// that no size was given, while Bad ends in a fault.
enum class Length { Absent, Relative, Ok, Bad };

// An SVG length in CSS pixels (96 per inch). Percentages and font-relative units give no intrinsic size.
Length ParseLength(const std::string& text, float& out) {
    std::size_t b = 0, e = text.size();
    while (b < e && IsSpace(text[b]))
        ++b;
    while (e > b && IsSpace(text[e - 1]))
        --e;
    if (b == e) return Length::Bad;
    const std::string t = text.substr(b, e - b);
    char* end = nullptr;
    // strtod stops at the first character that cannot belong to the number, and the rest is the
    // unit: "2.54cm" gives 2.54 and "cm", so 96 px. In "1em" no digits follow the 'e', so it is
    // not read as an exponent. A space before the unit becomes part of it and makes the length
    // Bad.
    const double v = std::strtod(t.c_str(), &end);
    if (end == t.c_str()) return Length::Bad;
    const std::string unit(end);
    static const std::map<std::string, double> kUnits = {
        {"", 1.0},           {"px", 1.0},         {"pt", 96.0 / 72.0}, {"pc", 16.0},
        {"mm", 96.0 / 25.4}, {"cm", 96.0 / 2.54}, {"in", 96.0}};
    if (unit == "%" || unit == "em" || unit == "ex") return Length::Relative;
    const auto it = kUnits.find(unit);
    if (it == kUnits.end()) return Length::Bad;
    const double px = v * it->second;
    // strtod also accepts "inf" and "nan", hence the finite check. `out` is written only when the
    // result is Ok.
    if (!std::isfinite(px) || px <= 0 || px > 1e7) return Length::Bad;
    out = static_cast<float>(px);
    return Length::Ok;
}

// Reads numbers separated by spaces or commas and keeps the last two of four: "0 0 24 12" gives w
// 24 and h 12. Each round either moves p forward, leaves the loop or returns, so the loop ends on
// any text.
bool ParseViewBox(const std::string& text, float& w, float& h) {
    std::vector<double> n;
    const char* p = text.c_str();
    while (*p) {
        while (*p && (IsSpace(*p) || *p == ','))
            ++p;
        if (!*p) break;
        char* end = nullptr;
        const double v = std::strtod(p, &end);
        if (end == p) return false;
        n.push_back(v);
        p = end;
    }
    // Both sides must be above zero because FromText divides by them to get the aspect ratio.
    if (n.size() != 4 || !std::isfinite(n[2]) || !std::isfinite(n[3]) || n[2] <= 0 || n[3] <= 0) return false;
    w = static_cast<float>(n[2]);
    h = static_cast<float>(n[3]);
    return true;
}

}  // namespace

SpriteAsset SpriteAsset::FromText(std::string svg, const std::string& relativePath) {
    const std::string who = "asset '" + relativePath + "'";
    if (svg.size() > kMaxBytes)
        throw SceneFault(who + " is too large for a drawing (" + std::to_string(svg.size()) +
                         " bytes; at most " + std::to_string(kMaxBytes) + ")");
    std::size_t elements = 0;
    // An element is counted as '<' followed by a letter, so closing tags and declarations are left
    // out, but a tag inside a comment counts. The cast matters because isalpha is undefined for
    // negative char values.
    for (std::size_t i = 0; i + 1 < svg.size(); ++i)
        if (svg[i] == '<' && std::isalpha(static_cast<unsigned char>(svg[i + 1])) &&
            ++elements > kMaxElements)
            throw SceneFault(who + " has too many elements for a drawing (more than " +
                             std::to_string(kMaxElements) + ")");
    const std::size_t root = FindRootElement(svg);
    // The character after "<svg" is checked so that a longer name such as "<svgx" is refused.
    const bool isSvg = root != std::string::npos && svg.compare(root, 4, "<svg") == 0 &&
                       root + 4 < svg.size() &&
                       (IsSpace(svg[root + 4]) || svg[root + 4] == '>' || svg[root + 4] == '/');
    if (!isSvg) throw SceneFault(who + " is not an SVG file (its root element is not <svg>)");
    const auto attrs = ReadAttributes(svg, root);
    if (!attrs) throw SceneFault(who + ": the <svg> start tag is malformed");

    const auto length = [&](const char* name, float& out) {
        const auto it = attrs->find(name);
        if (it == attrs->end()) return Length::Absent;
        const Length l = ParseLength(it->second, out);
        if (l == Length::Bad) throw SceneFault(who + ": bad " + name + " '" + it->second + "'");
        return l;
    };
    float w = 0, h = 0, vw = 0, vh = 0;
    // Only Ok counts as a size: width="100%" with viewBox "0 0 24 12" is treated like no width and
    // takes 24 from the viewBox.
    const bool hasW = length("width", w) == Length::Ok;
    const bool hasH = length("height", h) == Length::Ok;
    bool hasViewBox = false;
    // A viewBox is checked even when width and height make it unnecessary, so a bad one is always
    // a fault.
    if (const auto it = attrs->find("viewBox"); it != attrs->end()) {
        if (!ParseViewBox(it->second, vw, vh)) throw SceneFault(who + ": bad viewBox '" + it->second + "'");
        hasViewBox = true;
    }

    SpriteAsset out;
    out.path = relativePath;
    if (hasW && hasH) {
        out.width = w;
        out.height = h;
    } else if (hasViewBox) {
        // With one side given, the other follows the viewBox's ratio: height 50 with viewBox "0 0
        // 200 100" gives width 50 * 200 / 100 = 100. With neither, the viewBox's own size is used.
        out.width = hasW ? w : hasH ? h * vw / vh : vw;
        out.height = hasH ? h : hasW ? w * vh / vw : vh;
    } else {
        throw SceneFault(who + " has no size: give the <svg> element width and height or a viewBox");
    }
    out.svg = std::move(svg);
    return out;
}

std::shared_ptr<SpriteAsset> SpriteAsset::LoadFile(const std::string& fullPath,
                                                   const std::string& relativePath) {
    return std::make_shared<SpriteAsset>(FromText(ReadTextFile(fullPath), relativePath));
}

}  // namespace Engine
