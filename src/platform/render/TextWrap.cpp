/*
 * Splits text into paragraphs at line feeds, then fills each line greedily with as much as the
 * measure allows. Break offsets are found once per paragraph, and each line tries them in
 * ascending order from its own start. A piece with no fitting break is cut between characters
 * instead. Offsets are bytes, but they move by whole decoded characters, so a cut does not split a
 * valid UTF-8 sequence.
 */
#include "platform/render/TextWrap.h"

#include <string_view>

namespace Engine {

namespace {

// Decodes the UTF-8 character at `i` and moves past it; a stray byte counts as one character.
char32_t Next(std::string_view s, std::size_t& i) {
    const auto b = static_cast<unsigned char>(s[i]);
    const int len = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 1;
    // A sequence cut off by the end of the text counts as a single byte, so the loop below stays
    // inside `s`. At least one byte is consumed either way, which the callers' loops need to
    // finish.
    if (len == 1 || i + static_cast<std::size_t>(len) > s.size()) {
        ++i;
        return b;
    }
    // Keeps the payload bits of the lead byte: for three bytes the mask is 0x7F >> 3 = 0x0F, so
    // 0xE3 gives 3.
    char32_t c = b & (0x7F >> len);
    for (int k = 1; k < len; ++k)
        c = (c << 6) | (static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]) & 0x3F);
    i += static_cast<std::size_t>(len);
    return c;
}

bool IsSpace(char32_t c) {
    return c == ' ' || c == '\t' || c == 0x3000;
}

bool IsCjk(char32_t c) {
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x20000 && c <= 0x2FFFF);
}

bool NoBreakBefore(char32_t c) {
    static constexpr std::u32string_view kClosing = U"、。，．：；！？）」』】〉》〕…‥ー～,.!?;:)]}%";
    return kClosing.find(c) != std::u32string_view::npos;
}

bool NoBreakAfter(char32_t c) {
    static constexpr std::u32string_view kOpening = U"（「『【〈《〔([{";
    return kOpening.find(c) != std::u32string_view::npos;
}

// Byte offsets where a line may end, ascending, ending with the paragraph's size.
std::vector<std::size_t> BreakPoints(std::string_view p) {
    std::vector<std::size_t> out;
    std::size_t i = 0;
    char32_t prev = 0;
    bool first = true;
    while (i < p.size()) {
        const std::size_t at = i;
        const char32_t cur = Next(p, i);
        if (!first) {
            // The punctuation rules limit CJK breaks but not those at spaces. "ab 中文。" gives 2, 3,
            // 6 and 12: offset 9 is left out because "。" may not start a line.
            const bool cjk = (IsCjk(prev) || IsCjk(cur)) && !NoBreakBefore(cur) && !NoBreakAfter(prev);
            if (IsSpace(prev) || IsSpace(cur) || cjk) out.push_back(at);
        }
        prev = cur;
        first = false;
    }
    out.push_back(p.size());
    return out;
}

std::string_view TrimRight(std::string_view s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    // These bytes are U+3000, the wide space IsSpace also accepts. The recursion strips mixed runs
    // of wide and plain spaces.
    if (s.size() >= 3 && s.substr(s.size() - 3) == "\xE3\x80\x80")
        return TrimRight(s.substr(0, s.size() - 3));
    return s;
}

std::size_t SkipSpaces(std::string_view p, std::size_t i) {
    while (i < p.size()) {
        std::size_t j = i;
        if (!IsSpace(Next(p, j))) break;
        i = j;
    }
    return i;
}

void WrapParagraph(std::string_view p, float maxWidth, const TextMeasure& measure,
                   std::vector<std::string>& out) {
    if (p.empty()) {
        out.emplace_back();
        return;
    }
    const std::vector<std::size_t> breaks = BreakPoints(p);
    std::size_t start = 0;
    while (start < p.size()) {
        // 0 can stand for "nothing fits" because accepted breaks lie beyond `start`.
        std::size_t best = 0;
        for (std::size_t bp : breaks) {
            if (bp <= start) continue;
            // Measured without trailing spaces, so a space that would hang over the edge does not
            // force an earlier wrap.
            const std::string_view line = TrimRight(p.substr(start, bp - start));
            if (line.empty()) continue;
            if (measure(line) > maxWidth) break;
            best = bp;
        }
        if (best == 0) {
            // Even the first word is too wide: cut it between characters, at least one per line.
            std::size_t k = start;
            Next(p, k);
            // Taken without measuring, so `start` advances even when one character is wider than
            // the line. At one unit per character and a width of 5, "ab cdefghij" becomes "ab",
            // "cdefg", "hij".
            best = k;
            while (k < p.size()) {
                Next(p, k);
                if (measure(p.substr(start, k - start)) > maxWidth) break;
                best = k;
            }
        }
        out.emplace_back(TrimRight(p.substr(start, best - start)));
        start = SkipSpaces(p, best);
    }
}

}  // namespace

std::vector<std::string> WrapText(std::string_view text, float maxWidth, const TextMeasure& measure) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (true) {
        std::size_t end = text.find('\n', start);
        std::string_view p =
            text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        // Drops the carriage return of a CRLF line ending.
        if (!p.empty() && p.back() == '\r') p.remove_suffix(1);
        if (maxWidth > 0)
            WrapParagraph(p, maxWidth, measure, lines);
        else
            lines.emplace_back(p);
        // Checked after adding the line, so empty text gives one empty line and a final line feed
        // gives an empty last line.
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return lines;
}

}  // namespace Engine
