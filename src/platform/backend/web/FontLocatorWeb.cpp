// The browser has no fontconfig: the browser build carries its zh-TW font in the preloaded data
// file, at kBundledFont (scripts/web-build puts it there).
#ifdef __EMSCRIPTEN__
#include <sys/stat.h>

#include <stdexcept>

#include "platform/backend/sdl/FontLocator.h"

namespace Engine {

namespace {
constexpr const char* kBundledFont = "/fonts/zh-tw.ttc";
}

const FontFile& FindChineseFont() {
    static const FontFile font = [] {
        struct stat st {};
        if (::stat(kBundledFont, &st) != 0)
            throw std::runtime_error(std::string("the bundled font ") + kBundledFont +
                                     " is missing from the data file; rebuild with scripts/web-build");
        return FontFile{kBundledFont, 0};
    }();
    return font;
}

}  // namespace Engine
#endif
