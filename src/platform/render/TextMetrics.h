#pragma once
// TextMetrics: the width of a line of text as the renderer will draw it, in reference pixels. The
// render device installs its font's measure; without one (headless runs that draw nothing) an
// estimate stands in, so caret placement stays deterministic there.
#include <functional>
#include <string_view>

namespace Engine {

class TextMetrics {
  public:
    using Measure = std::function<float(int fontSize, std::string_view line)>;

    static float Width(int fontSize, std::string_view line);
    // A null measure puts the estimate back.
    static void SetMeasure(Measure measure);
};

}  // namespace Engine
