#pragma once
// SpriteAsset: an SVG drawing from the assets folder, kept as text (the renderer rasterises it at the
// size it is drawn) with its intrinsic size in pixels.
#include <memory>
#include <string>

namespace Engine {

struct SpriteAsset {
    std::string path;  // relative to the assets folder
    std::string svg;
    float width = 0, height = 0;

    static std::shared_ptr<SpriteAsset> LoadFile(const std::string& fullPath,
                                                 const std::string& relativePath);
    // Reads the root <svg> element's size: width/height attributes (px, pt, pc, mm, cm, in or plain
    // numbers), else the viewBox, else one of them and the viewBox's aspect. Throws SceneFault when
    // the text is not SVG or names no usable size.
    static SpriteAsset FromText(std::string svg, const std::string& relativePath);
};

}  // namespace Engine
