/*
 * Loads and saves a label's fields and keeps its font size in range.
 */
#include "platform/render/Text.h"

#include <algorithm>

namespace Engine {

namespace {
constexpr int kMaxFontSize = 512;
}

void Text::Reflect(FieldVisitor& v) {
    v.Field("text", text_);
    v.Field("fontSize", fontSize_);
    v.Field("color", color_);
    v.Field("alignment", alignment);
    v.Field("wrap", wrap);
    // A loaded size out of range is refused with an error, while SetFontSize clamps: 600 becomes
    // 512 and 0 becomes 1.
    if (v.IsReading() && (fontSize_ < 1 || fontSize_ > kMaxFontSize))
        throw SceneFault("Text.fontSize must be within 1.." + std::to_string(kMaxFontSize) + " pixels, not " +
                         std::to_string(fontSize_));
}

void Text::SetFontSize(int px) {
    fontSize_ = std::clamp(px, 1, kMaxFontSize);
}

}  // namespace Engine
