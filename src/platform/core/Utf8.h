#pragma once
// UTF-8 text checks shared by the preferences store and the HTTP client's text view of a body.
#include <string>
#include <string_view>

namespace Engine::Utf8 {

// True when `bytes` is well-formed UTF-8 (no overlong forms, no surrogates, nothing past U+10FFFF).
bool IsValid(std::string_view bytes);

// `bytes` decoded as a text decoder would: every ill-formed sequence becomes U+FFFD, the rest is kept.
std::string ToValid(std::string_view bytes);

}  // namespace Engine::Utf8
