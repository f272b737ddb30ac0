#include "platform/render/TextMetrics.h"

#include <cstdint>
#include <utility>

namespace Engine {

namespace {
TextMetrics::Measure& Installed() {
    static TextMetrics::Measure measure;
    return measure;
}

// Latin about half an em, CJK a full em: close enough for a caret when nothing is drawn.
float Estimate(int fontSize, std::string_view line) {
    float width = 0;
    for (const char c : line) {
        const auto b = static_cast<std::uint8_t>(c);
        if ((b & 0xC0) == 0x80) continue;
        width += (b < 0x80 ? 0.55f : 1.0f) * static_cast<float>(fontSize);
    }
    return width;
}
}  // namespace

float TextMetrics::Width(int fontSize, std::string_view line) {
    if (const Measure& m = Installed()) return m(fontSize, line);
    return Estimate(fontSize, line);
}

void TextMetrics::SetMeasure(Measure measure) {
    Installed() = std::move(measure);
}

}  // namespace Engine
