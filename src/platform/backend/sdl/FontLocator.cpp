// The desktop lookup through fontconfig; the browser build bundles its font (FontLocatorWeb.cpp).
#ifndef __EMSCRIPTEN__
#include "platform/backend/sdl/FontLocator.h"

#include <fontconfig/fontconfig.h>

#include <mutex>
#include <optional>
#include <stdexcept>

namespace Engine {

namespace {

std::optional<FontFile> Lookup(std::string& why) {
    if (!FcInit()) {
        why = "fontconfig could not be initialised";
        return std::nullopt;
    }
    // Only the file name is kept: fontconfig's state can go (it is not freed at exit otherwise).
    struct Fini {
        ~Fini() { FcFini(); }
    } fini;
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("zh-tw"));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match) {
        why = "fontconfig knows no fonts";
        return std::nullopt;
    }
    std::optional<FontFile> found;
    // FcFontMatch always answers with something: make sure it really covers the language.
    FcLangSet* langs = nullptr;
    FcChar8* file = nullptr;
    int index = 0;
    if (FcPatternGetLangSet(match, FC_LANG, 0, &langs) == FcResultMatch &&
        FcLangSetHasLang(langs, reinterpret_cast<const FcChar8*>("zh-tw")) == FcLangEqual &&
        FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
        if (FcPatternGetInteger(match, FC_INDEX, 0, &index) != FcResultMatch) index = 0;
        found = FontFile{reinterpret_cast<const char*>(file), index};
    } else {
        why = "no installed font covers Traditional Chinese (zh-tw)";
    }
    FcPatternDestroy(match);
    return found;
}

}  // namespace

const FontFile& FindChineseFont() {
    static std::once_flag once;
    static std::optional<FontFile> font;
    static std::string why;
    std::call_once(once, [] { font = Lookup(why); });
    if (!font) throw std::runtime_error("text: " + why + "; install the font package fonts-wqy-microhei");
    return *font;
}

}  // namespace Engine
#endif
