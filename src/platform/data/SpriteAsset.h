#pragma once
// SpriteAsset: an SVG drawing from the assets folder, kept as text (the renderer rasterises it at the
// size it is drawn) with its intrinsic size in pixels.
#include <cstddef>
#include <memory>
#include <string>

namespace Engine {

struct SpriteAsset {
    // The renderer rasterises every element over its whole area on the first draw at a size: a huge
    // or crowded file stalls that frame for seconds. The game's drawings are a few KB and a few dozen
    // elements; more than this is taken for a broken or hostile file.
    static constexpr std::size_t kMaxBytes = 128 * 1024;
    static constexpr std::size_t kMaxElements = 1000;

    std::string path;  // relative to the assets folder
    std::string svg;
    float width = 0, height = 0;

    static std::shared_ptr<SpriteAsset> LoadFile(const std::string& fullPath,
                                                 const std::string& relativePath);
    // Reads the root <svg> element's size: width/height attributes (px, pt, pc, mm, cm, in or plain
    // numbers), else the viewBox, else one of them and the viewBox's aspect. Throws SceneFault when
    // the text is not SVG, names no usable size, or is over the size or element budget.
    static SpriteAsset FromText(std::string svg, const std::string& relativePath);
};

}  // namespace Engine
