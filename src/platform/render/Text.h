#pragma once
// Text: a UTF-8 label laid out in its RectTransform, wrapped at word (and CJK character) boundaries.
#include <string>

#include "platform/data/FieldVisitor.h"
#include "platform/render/Graphic.h"

namespace Engine {

enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};

class Text : public Graphic {
    AR_COMPONENT(Text)
  public:
    void Reflect(FieldVisitor& v) override;

    const std::string& text() const { return text_; }
    void SetText(std::string t) { text_ = std::move(t); }
    // In reference pixels, 1..512.
    int fontSize() const { return fontSize_; }
    void SetFontSize(int px);

    TextAnchor alignment = TextAnchor::UpperLeft;
    // Lines longer than the rect's width wrap; off, only line breaks in the text start new lines.
    bool wrap = true;

  private:
    std::string text_;
    int fontSize_ = 32;
};

}  // namespace Engine

AR_ENUM_NAMES(Engine::TextAnchor, "UpperLeft", "UpperCenter", "UpperRight", "MiddleLeft", "MiddleCenter",
              "MiddleRight", "LowerLeft", "LowerCenter", "LowerRight");
