#pragma once
// FontLocator: finds a system font that covers Traditional Chinese, through fontconfig.
#include <string>

namespace Engine {

struct FontFile {
    std::string path;
    int index = 0;  // face within a .ttc collection
};

// The best installed font for "zh-tw". Throws std::runtime_error naming the fix when there is none.
// The lookup runs once per process.
const FontFile& FindChineseFont();

}  // namespace Engine
