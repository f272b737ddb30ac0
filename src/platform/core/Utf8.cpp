/*
 * Checks, repairs and measures UTF-8 held in byte strings. IsValid and ToValid rest on one strict
 * decoder step, SequenceLength. The boundary and length functions only tell continuation bytes
 * from the rest, so they expect well-formed text, which ToValid can supply.
 */
#include "platform/core/Utf8.h"

#include <cstddef>
#include <cstdint>

namespace Engine::Utf8 {

namespace {

// Length of the well-formed sequence that starts at `i`, or 0 when the bytes there are ill-formed.
std::size_t SequenceLength(std::string_view s, std::size_t i) {
    const auto b = [&](std::size_t k) { return static_cast<std::uint8_t>(s[k]); };
    const std::uint8_t lead = b(i);
    if (lead < 0x80) return 1;
    std::size_t len = 0;
    std::uint8_t lo = 0x80, hi = 0xBF;  // allowed range of the first continuation byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        len = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        len = 3;
        if (lead == 0xE0) lo = 0xA0;  // overlong
        if (lead == 0xED) hi = 0x9F;  // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        len = 4;
        if (lead == 0xF0) lo = 0x90;  // overlong
        if (lead == 0xF4) hi = 0x8F;  // past U+10FFFF
    } else {
        // A stray continuation byte, C0 or C1 (which could only start overlong forms), or a lead
        // past F4.
        return 0;
    }
    // Must come before the continuation bytes are read, or a sequence cut off at the end would be
    // read past the view.
    if (i + len > s.size()) return 0;
    if (b(i + 1) < lo || b(i + 1) > hi) return 0;
    for (std::size_t k = 2; k < len; ++k)
        if (b(i + k) < 0x80 || b(i + k) > 0xBF) return 0;
    return len;
}

}  // namespace

bool IsValid(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t n = SequenceLength(bytes, i);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

std::string ToValid(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t n = SequenceLength(bytes, i);
        if (n == 0) {
            out += "\xEF\xBF\xBD";
            // Skips a single byte, so valid text right after a broken lead survives: E2 41 becomes
            // U+FFFD and then "A".
            ++i;
        } else {
            out.append(bytes.substr(i, n));
            i += n;
        }
    }
    return out;
}

namespace {
bool IsContinuation(char c) {
    return (static_cast<std::uint8_t>(c) & 0xC0) == 0x80;
}
}  // namespace

std::size_t PreviousBoundary(std::string_view text, std::size_t at) {
    if (at > text.size()) at = text.size();
    if (at == 0) return 0;
    --at;
    // From the end of C3 A9 this goes back over A9 to offset 0, so the character is stepped over
    // whole.
    while (at > 0 && IsContinuation(text[at]))
        --at;
    return at;
}

std::size_t NextBoundary(std::string_view text, std::size_t at) {
    if (at >= text.size()) return text.size();
    ++at;
    while (at < text.size() && IsContinuation(text[at]))
        ++at;
    return at;
}

std::size_t OffsetOfCodePoint(std::string_view text, std::size_t index) {
    std::size_t at = 0;
    for (std::size_t i = 0; i < index && at < text.size(); ++i)
        at = NextBoundary(text, at);
    return at;
}

std::size_t Utf16Length(std::string_view text) {
    std::size_t units = 0;
    for (const char c : text) {
        const auto b = static_cast<std::uint8_t>(c);
        if (IsContinuation(c)) continue;
        // A lead of F0 or more starts a four-byte sequence, which takes a surrogate pair: "a"
        // followed by F0 9F 98 80 counts 1 + 2 = 3.
        units += b >= 0xF0 ? 2 : 1;
    }
    return units;
}

}  // namespace Engine::Utf8
