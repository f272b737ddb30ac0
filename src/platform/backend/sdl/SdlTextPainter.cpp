/*
 * Draws a text element line by line from cached pieces. Draw picks a font at the final pixel size,
 * has the text broken into lines, places them by the alignment and fetches each line's white
 * rendering, tinted as it is drawn. With a soft painter set, each line is offered to it first and
 * SDL draws what it declines. Layout works in output pixels while placement is in the item's local
 * units, so sizes are divided by the scale in between.
 */
#include "platform/backend/sdl/SdlTextPainter.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "platform/backend/sdl/FontLocator.h"
#include "platform/backend/sdl/SdlQuadPainter.h"
#include "platform/backend/sdl/SdlSoftPainter.h"
#include "platform/core/Log.h"
#include "platform/render/DrawList.h"
#include "platform/render/Text.h"
#include "platform/render/TextWrap.h"

namespace Engine {

SdlTextPainter::SdlTextPainter(SDL_Renderer* renderer, SdlQuadPainter& quads)
    : renderer_(renderer), quads_(quads) {
    const FontFile& font = FindChineseFont();
    fontPath_ = font.path;
    fontIndex_ = font.index;
    if (TTF_Init() != 0)
        throw std::runtime_error(std::string("text: SDL_ttf cannot start: ") + TTF_GetError());
    // Fail now, not at the first label, when the font file does not open.
    if (!Font(32)) {
        // The message is copied before the clean-up can change it. The destructor does not run
        // when a constructor throws, so the fonts and SDL_ttf are shut down here.
        const std::string why = TTF_GetError();
        fonts_.Clear();
        TTF_Quit();
        throw std::runtime_error("text: cannot open font " + fontPath_ + ": " + why);
    }
}

SdlTextPainter::~SdlTextPainter() {
    // Members are destroyed only after this body, so the fonts are closed by hand: SDL_ttf must
    // still be running when they close.
    lines_.Clear();
    fonts_.Clear();
    TTF_Quit();
}

// The cache owns the font, so callers use the pointer at once and do not keep it. A failed open is
// not remembered: the next call tries and logs again.
TTF_Font* SdlTextPainter::Font(int px) {
    if (FontPtr* f = fonts_.Find(px)) return f->get();
    FontPtr font(TTF_OpenFontIndex(fontPath_.c_str(), px, fontIndex_));
    if (!font) {
        Log::Error("text: cannot open font " + fontPath_ + " at " + std::to_string(px) +
                   " px: " + TTF_GetError());
        return nullptr;
    }
    return fonts_.Insert(px, std::move(font), 1).get();
}

const std::vector<std::string>& SdlTextPainter::Layout(TTF_Font* font, int px, int wrapWidth,
                                                       const std::string& text) {
    const auto key = std::make_tuple(px, wrapWidth, text);
    if (auto* hit = layouts_.Find(key)) return *hit;
    const TextMeasure measure = [font](std::string_view run) {
        int w = 0, h = 0;
        // SDL_ttf needs a terminated string, which a view into the text does not promise.
        const std::string s(run);
        if (TTF_SizeUTF8(font, s.c_str(), &w, &h) != 0) return 0.0f;
        return static_cast<float>(w);
    };
    return layouts_.Insert(key, WrapText(text, static_cast<float>(wrapWidth), measure), 1);
}

SdlTextPainter::LineTexture& SdlTextPainter::Line(TTF_Font* font, int px, const std::string& line) {
    static LineTexture empty;
    // Empty lines share one entry without a texture, which Draw skips while still leaving the
    // line's height free.
    if (line.empty()) return empty;
    auto key = std::make_pair(px, line);
    if (LineTexture* hit = lines_.Find(key)) {
        // Its texels and its tinted and scaled copies count against the budget too.
        lines_.SetFrontCost(static_cast<std::size_t>(hit->width) * static_cast<std::size_t>(hit->height) * 8 +
                            hit->variants.Bytes() + hit->looks.Bytes());
        return *hit;
    }
    ++renderCount_;
    LineTexture out;
    // White texels become exactly the tint when multiplied by it, so one rendering serves all
    // colours.
    SurfacePtr surface(TTF_RenderUTF8_Blended(font, line.c_str(), SDL_Color{255, 255, 255, 255}));
    if (surface) out.texture.reset(SDL_CreateTextureFromSurface(renderer_, surface.get()));
    if (!out.texture) {
        // Kept as an empty entry, so a broken line is reported once, not every frame.
        Log::Error("text: cannot render \"" + line + "\": " + TTF_GetError());
        return lines_.Insert(key, std::move(out), 0);
    }
    SDL_SetTextureBlendMode(out.texture.get(), SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(out.texture.get(), SDL_ScaleModeLinear);
    // The size is read before the surface is moved into the entry below.
    out.width = surface->w;
    out.height = surface->h;
    // The texture and the texels kept beside it.
    const std::size_t bytes = static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height) * 8;
    out.texels = std::move(surface);
    return lines_.Insert(key, std::move(out), bytes);
}

// Measures without wrapping or rendering. An empty line, a font that does not open and a failed
// measurement all give 0.
float SdlTextPainter::Measure(int px, std::string_view line) {
    TTF_Font* font = Font(std::max(1, px));
    if (!font || line.empty()) return 0;
    int w = 0, h = 0;
    const std::string s(line);
    if (TTF_SizeUTF8(font, s.c_str(), &w, &h) != 0) return 0;
    return static_cast<float>(w);
}

void SdlTextPainter::Draw(const DrawItem& item, const Affine2D& toOutput, float scale) {
    const Text& text = *item.text;
    // Also turns away NaN; the scale is a divisor further down.
    if (!(scale > 0)) return;
    // Glyphs are rendered at their final size instead of being stretched: font size 20 at scale
    // 1.5 opens the font at 30 px. Tiny text still gets 1 px.
    const int px = std::max(1, static_cast<int>(std::lround(static_cast<float>(text.fontSize()) * scale)));
    TTF_Font* font = Font(px);
    if (!font) return;

    const Rect& r = item.rect;
    const int wrapWidth =
        text.wrap && r.width > 0 ? std::max(1, static_cast<int>(std::lround(r.width * scale))) : 0;
    const std::vector<std::string>& lines = Layout(font, px, wrapWidth, text.text());

    // Layout runs in output pixels of the font; the rect is in local units of the reference screen.
    const float toLocal = 1 / scale;
    const float skip = static_cast<float>(TTF_FontLineSkip(font)) * toLocal;
    const float block = skip * static_cast<float>(lines.size());
    // The alignment counts row by row from the upper left: 5 gives column 2 and row 1, so right
    // and middle.
    const int a = static_cast<int>(text.alignment);
    const int column = a % 3, row = a / 3;
    // Local y points up, so this is the block's upper edge. In the middle row, a rect from 0 to
    // 100 with a block of 40 gives (100 + 40) / 2 = 70, and the block ends at 30.
    const float top = row == 0 ? r.y + r.height : row == 1 ? r.y + (r.height + block) / 2 : r.y + block;

    // Output y points down, so upright text has d = -scale here, which is why the test below adds
    // the scale to d.
    const Affine2D m = toOutput * item.toScreen;
    // Unrotated, unscaled text snaps to whole output pixels and stays crisp.
    const bool pixelAligned = m.b == 0 && m.c == 0 && std::abs(m.a - scale) < 1e-4f * scale &&
                              std::abs(m.d + scale) < 1e-4f * scale;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        LineTexture& lt = Line(font, px, lines[i]);
        if (!lt.texture) continue;
        const float w = static_cast<float>(lt.width) * toLocal, h = static_cast<float>(lt.height) * toLocal;
        const float x = column == 0 ? r.x : column == 1 ? r.x + (r.width - w) / 2 : r.x + r.width - w;
        // Later lines lie lower, at smaller y.
        const float lineTop = top - skip * static_cast<float>(i);
        if (soft_ && lt.texels) {
            const Vector2 tl = m.Apply({x, lineTop});
            // Crisp text lands on whole pixels as DrawOutputRect places it.
            const bool drawn =
                pixelAligned
                    ? soft_->DrawTexels(*lt.texels, false, lt.looks, Affine2D{},
                                        {std::round(tl.x), std::round(tl.y), static_cast<float>(lt.width),
                                         static_cast<float>(lt.height)},
                                        QuadUv{0, 1, 0, 1}, item.color, false)
                    : soft_->DrawTexels(*lt.texels, false, lt.looks, m, {x, lineTop - h, w, h}, QuadUv{},
                                        item.color, false);
            // When the soft painter declines, the same line goes on to SDL below.
            if (drawn) continue;
        }
        if (pixelAligned) {
            const Vector2 tl = m.Apply({x, lineTop});
            quads_.DrawOutputRect(lt.texture.get(),
                                  {std::round(tl.x), std::round(tl.y), static_cast<float>(lt.width),
                                   static_cast<float>(lt.height)},
                                  item.color, &lt.variants);
        } else {
            // A local rect starts at its lower edge, hence lineTop - h. Turned or resized text is
            // not rounded to whole pixels, so it can move smoothly.
            quads_.Draw(lt.texture.get(), m, {x, lineTop - h, w, h}, QuadUv{}, item.color,
                        SDL_BLENDMODE_BLEND, &lt.variants);
        }
    }
}

}  // namespace Engine
