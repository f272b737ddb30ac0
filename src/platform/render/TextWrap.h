#pragma once
// Line breaking for UI text: breaks at spaces and around CJK characters (but not before closing
// punctuation such as "，" or "。"), and cuts a word that alone is too wide between characters.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

// Width of a run of text, in the same unit as maxWidth.
using TextMeasure = std::function<float(std::string_view)>;

// The text's lines: line breaks in the text always start a new line; with a positive maxWidth, lines
// wider than it wrap. Spaces at wrap points are dropped.
std::vector<std::string> WrapText(std::string_view text, float maxWidth, const TextMeasure& measure);

}  // namespace Engine
