/*
 * Turns a posted form body into name and value pairs, or stops at the first malformed pair with a
 * reason that the server sends back as its 400 answer. The body is cut into raw pairs first and
 * unescaped after, so an escaped '&' or '=' never acts as a separator.
 */
#include "FormDecoder.h"

#include <cctype>

namespace LeaderboardService {

namespace {

int Hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool Unescape(std::string_view in, std::string& out) {
    out.clear();
    out.reserve(in.size());
    for (std::size_t i = 0; i < in.size(); ++i) {
        const char c = in[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%') {
            // A '%' too close to the end of the input also yields -1, so "%4" is refused without
            // reading past the view.
            const int hi = i + 1 < in.size() ? Hex(in[i + 1]) : -1;
            const int lo = i + 2 < in.size() ? Hex(in[i + 2]) : -1;
            if (hi < 0 || lo < 0) return false;
            // "%3D" gives 3 * 16 + 13 = 61, which is '='.
            out += static_cast<char>(hi * 16 + lo);
            i += 2;
        } else {
            out += c;
        }
    }
    return true;
}

// Names are echoed in the refusal (and the log) only when they are plainly a field name.
std::string Shown(const std::string& name) {
    bool plain = !name.empty() && name.size() <= 32;
    for (const char c : name)
        plain = plain && (std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-');
    return plain ? "the field " + name : "a field";
}

}  // namespace

std::optional<std::vector<FormField>> DecodeForm(std::string_view body, std::string& reason) {
    std::vector<FormField> fields;
    std::size_t start = 0;
    // With "a=1&" start reaches 4, the size, and one last empty pair is skipped; start then
    // becomes 5 and the loop ends.
    while (start <= body.size()) {
        std::size_t end = body.find('&', start);
        if (end == std::string_view::npos) end = body.size();
        const std::string_view pair = body.substr(start, end - start);
        start = end + 1;
        if (pair.empty()) continue;
        const std::size_t eq = pair.find('=');
        const std::string_view rawName = pair.substr(0, eq);
        const std::string_view rawValue =
            eq == std::string_view::npos ? std::string_view{} : pair.substr(eq + 1);
        FormField f;
        if (!Unescape(rawName, f.name)) {
            reason = "a field name holds '%' without two hex digits";
            return std::nullopt;
        }
        // Checked on the raw text, before unescaping, so a value sent with %3D passes.
        if (rawValue.find('=') != std::string_view::npos) {
            reason = Shown(f.name) + " holds a second '=' (send it as %3D)";
            return std::nullopt;
        }
        if (!Unescape(rawValue, f.value)) {
            reason = Shown(f.name) + " holds '%' without two hex digits";
            return std::nullopt;
        }
        fields.push_back(std::move(f));
    }
    return fields;
}

bool IsFormContentType(std::string_view contentType) {
    // Without a ';' find returns npos and substr keeps the whole header.
    const std::string_view type = contentType.substr(0, contentType.find(';'));
    std::string lower;
    for (const char c : type)
        if (c != ' ' && c != '\t') lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower == "application/x-www-form-urlencoded";
}

}  // namespace LeaderboardService
