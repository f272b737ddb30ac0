#pragma once
// Our own application/x-www-form-urlencoded decoder for posted bodies, strict where lenient decoders
// store something other than what was sent: pairs split on '&', each on its first '=' (a second
// unescaped '=' is refused), '+' is a space, '%' must be followed by two hex digits. Empty pairs are
// skipped and a pair without '=' has an empty value, as browsers do.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace LeaderboardService {

struct FormField {
    std::string name;
    std::string value;
};

// The fields in order, or nullopt with a one-line reason.
std::optional<std::vector<FormField>> DecodeForm(std::string_view body, std::string& reason);

// Whether a Content-Type header names a form body ("application/x-www-form-urlencoded", any case,
// parameters such as "; charset=utf-8" allowed).
bool IsFormContentType(std::string_view contentType);

}  // namespace LeaderboardService
