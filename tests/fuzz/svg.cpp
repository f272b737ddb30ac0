// The SVG header reader on any bytes: a size within the budget, or a SceneFault naming the asset.
#include <string>

#include "fuzz/FuzzSupport.h"
#include "platform/core/Object.h"
#include "platform/data/SpriteAsset.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text = Fuzz::Text(data, size);
    try {
        const Engine::SpriteAsset s = Engine::SpriteAsset::FromText(text, "art/fuzz.svg");
        Fuzz::Check(s.width > 0 && s.height > 0, "an accepted drawing has a size");
        Fuzz::Check(s.svg == text, "the drawing keeps its text");
        Fuzz::Check(text.size() <= Engine::SpriteAsset::kMaxBytes, "the size budget holds");
    } catch (const Engine::SceneFault& e) {
        Fuzz::Check(std::string(e.what()).find("art/fuzz.svg") != std::string::npos,
                    "the error names the file");
    }
    return 0;
}
