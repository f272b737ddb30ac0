/*
 * Turns the raw text of the form fields into values fit to store. Each check returns the value, or
 * sets `reason` and returns nullopt; `reason` is left untouched on success. CheckName walks the
 * text through Decode, which moves the index itself.
 */
#include "ScoreValidation.h"

#include <limits>

namespace LeaderboardService {

namespace {

// Decodes one code point at `i` (advancing it); nullopt for an ill-formed sequence.
std::optional<char32_t> Decode(std::string_view s, std::size_t& i) {
    // char may be signed, so bytes from 0x80 up are made unsigned before they are compared.
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char lead = b(i);
    if (lead < 0x80) {
        ++i;
        return lead;
    }
    std::size_t len;
    char32_t cp;
    char32_t min;
    if ((lead & 0xE0) == 0xC0) {
        len = 2, cp = lead & 0x1F, min = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        len = 3, cp = lead & 0x0F, min = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        len = 4, cp = lead & 0x07, min = 0x10000;
    } else {
        return std::nullopt;
    }
    if (i + len > s.size()) return std::nullopt;
    for (std::size_t k = 1; k < len; ++k) {
        if ((b(i + k) & 0xC0) != 0x80) return std::nullopt;
        // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC, the euro
        // sign.
        cp = (cp << 6) | (b(i + k) & 0x3F);
    }
    // `min` refuses overlong forms such as C0 80, which would decode to 0. Surrogates and values
    // above 0x10FFFF are not characters either.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
    i += len;
    return cp;
}

bool IsControl(char32_t cp) {
    return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F);
}

}  // namespace

std::optional<std::string> CheckName(std::string_view id, std::string& reason) {
    std::string stored;
    int units = 0;
    for (std::size_t i = 0; i < id.size();) {
        const std::size_t start = i;
        const auto cp = Decode(id, i);
        if (!cp) {
            reason = "Id is not valid UTF-8";
            return std::nullopt;
        }
        if (IsControl(*cp)) {
            reason = "Id holds a control character";
            return std::nullopt;
        }
        // Code points above 0xFFFF take two UTF-16 units, so six such emoji fill a name of 12.
        units += *cp > 0xFFFF ? 2 : 1;
        if (*cp == U',')
            stored += "\xEF\xBC\x8C";  // "，"
        else
            stored.append(id.substr(start, i - start));
    }
    if (units == 0) {
        reason = "Id is empty";
        return std::nullopt;
    }
    if (units > kMaxNameUnits) {
        reason = "Id is longer than " + std::to_string(kMaxNameUnits) + " UTF-16 units";
        return std::nullopt;
    }
    return stored;
}

std::optional<std::string> CheckKey(std::string_view key, std::string& reason) {
    bool ok = !key.empty() && key.size() <= 64;
    // Only ASCII ranges are compared, so the result does not depend on the locale.
    for (const char c : key)
        ok = ok && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-');
    if (!ok) {
        reason = "Key must be 1 to 64 letters, digits or '-'";
        return std::nullopt;
    }
    return std::string(key);
}

std::optional<std::int32_t> CheckScore(std::string_view text, std::string& reason) {
    bool digits = !text.empty();
    for (const char c : text)
        digits = digits && c >= '0' && c <= '9';
    if (!digits) {
        reason = "Score must be a decimal number of 0 or more";
        return std::nullopt;
    }
    std::int64_t value = 0;
    for (const char c : text) {
        value = value * 10 + (c - '0');
        // Checked after each digit, so `value` is at most 2147483647 before the next
        // multiplication and cannot overflow 64 bits, however long the text. Leading zeros are
        // accepted.
        if (value > std::numeric_limits<std::int32_t>::max()) {
            reason = "Score is larger than 2147483647";
            return std::nullopt;
        }
    }
    return static_cast<std::int32_t>(value);
}

}  // namespace LeaderboardService
