#pragma once
// UTF-8 text checks shared by the preferences store and the HTTP client's text view of a body.
#include <string>
#include <string_view>

namespace Engine::Utf8 {

// True when `bytes` is well-formed UTF-8 (no overlong forms, no surrogates, nothing past U+10FFFF).
bool IsValid(std::string_view bytes);

// `bytes` decoded as a text decoder would: every ill-formed sequence becomes U+FFFD, the rest is kept.
std::string ToValid(std::string_view bytes);

// Steps over whole code points of well-formed text: the boundary before / after byte offset `at`
// (clamped to the text).
std::size_t PreviousBoundary(std::string_view text, std::size_t at);
std::size_t NextBoundary(std::string_view text, std::size_t at);
// The byte offset of code point `index` (the end when the text is shorter).
std::size_t OffsetOfCodePoint(std::string_view text, std::size_t index);
// The length in UTF-16 code units: one per code point, two past U+FFFF.
std::size_t Utf16Length(std::string_view text);

}  // namespace Engine::Utf8
