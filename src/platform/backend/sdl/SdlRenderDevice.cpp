#include "platform/backend/sdl/SdlRenderDevice.h"

#include <SDL.h>
#include <SDL_image.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

#include "platform/backend/sdl/SdlHandles.h"
#include "platform/backend/sdl/SdlQuadPainter.h"
#include "platform/backend/sdl/SdlSoftPainter.h"
#include "platform/backend/sdl/SdlSpriteCache.h"
#include "platform/backend/sdl/SdlTextPainter.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/render/Camera.h"
#include "platform/render/CanvasSize.h"
#include "platform/render/DrawList.h"
#include "platform/render/Letterbox.h"
#include "platform/render/TextMetrics.h"

namespace Engine {

struct SdlRenderDevice::Impl {
    // Declaration order is teardown order reversed: textures go before their renderer, the renderer
    // before the surface it draws into.
    SurfacePtr surface;  // offscreen only
    RendererPtr renderer;
    std::unique_ptr<SdlQuadPainter> quads;
    std::unique_ptr<SdlSoftPainter> soft;  // offscreen: sprites blended by us
    bool ownBlending = true;
    std::unique_ptr<SdlSpriteCache> sprites;
    std::unique_ptr<SdlTextPainter> text;
    DrawList list;
    std::vector<std::string> captures;
    std::vector<CaptureOutcome> outcomes;
    SDL_Rect view{};  // this frame's letterboxed reference screen, output pixels

    explicit Impl(SurfacePtr s, RendererPtr r) : surface(std::move(s)), renderer(std::move(r)) {
        quads = std::make_unique<SdlQuadPainter>(renderer.get());
        if (surface) soft = std::make_unique<SdlSoftPainter>(renderer.get(), surface.get());
        sprites = std::make_unique<SdlSpriteCache>(renderer.get());
        text = std::make_unique<SdlTextPainter>(renderer.get(), *quads);
        text->SetSoft(Soft());
    }

    void Draw(const DrawItem& item, const Affine2D& toOutput, float scale);
    void SetClip(const SDL_Rect& clip);
    // Our own blending, while the quads are blitted.
    SdlSoftPainter* Soft() const { return ownBlending && quads->Blits() ? soft.get() : nullptr; }
    SdlSprite* SpriteFor(const DrawItem& item, const Affine2D& toOutput);
    // A whole sprite that lands turned, from a turned copy; false: draw it as triangles.
    bool DrawTurned(SdlSprite& sprite, const Affine2D& m, const DrawItem& item, const QuadUv& uv);
    // Whether drawing the item leaves nothing of `view` showing through.
    bool Hides(const DrawItem& item, const Affine2D& toOutput, const SDL_Rect& view);
    // Empty when saved, else why not (also logged).
    std::string Capture(const std::string& path);
};

namespace {

[[noreturn]] void Fail(const std::string& what) {
    throw std::runtime_error("render: " + what + ": " + SDL_GetError());
}

Uint8 Channel(float v) {
    return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

float Length(Vector2 v) {
    return v.Magnitude();
}

// Whether the quad can touch a pixel of `view` (its bounds with a pixel to spare for rounding).
bool MayShow(const Affine2D& m, const Rect& r, const SDL_Rect& view) {
    const Vector2 c[4] = {m.Apply({r.x, r.y}), m.Apply({r.x + r.width, r.y}), m.Apply({r.x, r.y + r.height}),
                          m.Apply({r.x + r.width, r.y + r.height})};
    float x0 = c[0].x, x1 = c[0].x, y0 = c[0].y, y1 = c[0].y;
    for (const Vector2& p : c) {
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    }
    return x1 >= static_cast<float>(view.x) - 1 && x0 <= static_cast<float>(view.x + view.w) + 1 &&
           y1 >= static_cast<float>(view.y) - 1 && y0 <= static_cast<float>(view.y + view.h) + 1;
}

// Evicted textures and copies give their memory back. glibc otherwise raises its mmap threshold to the
// size of each large block freed, after which texture-sized blocks come from the heap and stay resident
// once freed: a long run's memory crept up although the caches kept to their budgets. Sprite-sized
// blocks (from 128x128 texels) are mapped too: the copies made and dropped all the time left holes in
// the heap between longer-lived blocks.
void ReturnLargeBlocks() {
#if defined(__GLIBC__)
    static const bool once = [] { return mallopt(M_MMAP_THRESHOLD, 64 * 1024) == 1; }();
    (void)once;
#endif
}

bool Contains(const SDL_Rect& outer, const SDL_Rect& inner) {
    return outer.x <= inner.x && outer.y <= inner.y && outer.x + outer.w >= inner.x + inner.w &&
           outer.y + outer.h >= inner.y + inner.h;
}

}  // namespace

std::unique_ptr<SdlRenderDevice> SdlRenderDevice::CreateOffscreen(int width, int height) {
    ReturnLargeBlocks();
    SurfacePtr surface(SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888));
    if (!surface) Fail("cannot create the offscreen surface");
    RendererPtr renderer(SDL_CreateSoftwareRenderer(surface.get()));
    if (!renderer) Fail("cannot create the offscreen renderer");
    return std::unique_ptr<SdlRenderDevice>(
        new SdlRenderDevice(std::make_unique<Impl>(std::move(surface), std::move(renderer))));
}

std::unique_ptr<SdlRenderDevice> SdlRenderDevice::CreateForWindow(SDL_Window* window) {
    ReturnLargeBlocks();
    // Frame pacing is ours: never wait for vsync.
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    RendererPtr renderer(SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED));
    if (!renderer) {
        Log::Info(std::string("render: no accelerated renderer (") + SDL_GetError() + "), using software");
        renderer.reset(SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE));
    }
    if (!renderer) Fail("cannot create a renderer for the window");
    return std::unique_ptr<SdlRenderDevice>(
        new SdlRenderDevice(std::make_unique<Impl>(nullptr, std::move(renderer))));
}

SdlRenderDevice::SdlRenderDevice(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {
    // Text fields place their caret by the font that draws them.
    SdlTextPainter* painter = impl_->text.get();
    TextMetrics::SetMeasure([painter](int px, std::string_view line) { return painter->Measure(px, line); });
}
SdlRenderDevice::~SdlRenderDevice() {
    TextMetrics::SetMeasure(nullptr);
}

Vector2 SdlRenderDevice::OutputSize() const {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(impl_->renderer.get(), &w, &h);
    return {static_cast<float>(w), static_cast<float>(h)};
}

bool SdlRenderDevice::IsOffscreen() const {
    return impl_->surface != nullptr;
}

SDL_Renderer* SdlRenderDevice::Renderer() const {
    return impl_->renderer.get();
}

const char* SdlRenderDevice::RendererName() const {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(impl_->renderer.get(), &info) != 0 || !info.name) return "unknown";
    return info.name;
}

std::size_t SdlRenderDevice::SvgRasterCount() const {
    return impl_->sprites->RasterCount();
}
std::size_t SdlRenderDevice::TextRenderCount() const {
    return impl_->text->RenderCount();
}
const std::size_t SdlRenderDevice::kCacheBudgetBytes =
    SdlSpriteCache::kBudgetBytes + SdlTextPainter::kBudgetBytes;
const std::size_t SdlRenderDevice::kSpriteBudgetBytes = SdlSpriteCache::kSpriteBudgetBytes;
const std::size_t SdlRenderDevice::kCopyBudgetBytes = SdlSpriteCache::kCopyBudgetBytes;

std::size_t SdlRenderDevice::CacheBytes() const {
    return impl_->sprites->Bytes() + impl_->text->Bytes();
}

void SdlRenderDevice::SetBlits(bool on) {
    impl_->quads->SetBlits(on);
    impl_->text->SetSoft(impl_->Soft());
}
void SdlRenderDevice::SetOwnBlending(bool on) {
    impl_->ownBlending = on;
    impl_->text->SetSoft(impl_->Soft());
}
bool SdlRenderDevice::OwnBlending() const {
    return impl_->Soft() != nullptr;
}

bool SdlRenderDevice::Blits() const {
    return impl_->quads->Blits();
}

void SdlRenderDevice::RequestCapture(const std::string& path) {
    impl_->captures.push_back(path);
}

std::vector<RenderDevice::CaptureOutcome> SdlRenderDevice::TakeCaptureOutcomes() {
    return std::exchange(impl_->outcomes, {});
}

void SdlRenderDevice::DrawFrame(World& world) {
    SDL_Renderer* r = impl_->renderer.get();
    BuildDrawList(world, impl_->list);

    int ow = 0, oh = 0;
    SDL_GetRendererOutputSize(r, &ow, &oh);
    // The output's real size at every frame: a window resized or switched to full screen (with or
    // without a window manager) lays the canvas out anew.
    CanvasSize::SetScreen(ow, oh);
    const Letterbox box = Letterbox::Fit(ow, oh);
    const Affine2D toOutput = box.ReferenceToWindowMatrix();

    const Vector2 tl = box.ReferenceToWindow({0, Camera::kReferenceHeight});
    const Vector2 br = box.ReferenceToWindow({box.width, 0});
    const SDL_Rect view{static_cast<int>(std::lround(tl.x)), static_cast<int>(std::lround(tl.y)),
                        static_cast<int>(std::lround(br.x - tl.x)),
                        static_cast<int>(std::lround(br.y - tl.y))};
    impl_->view = view;
    // On the software renderer a pass over the whole screen costs about as much as the rest of a
    // battle frame: the bars are cleared only when they show, the background only when the first
    // item (the sky) does not hide it.
    SDL_RenderSetClipRect(r, nullptr);
    SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_NONE);
    const SDL_Rect output{0, 0, ow, oh};
    if (!Contains(view, output)) {
        SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
        SDL_RenderClear(r);
    }
    if (impl_->list.items.empty() || !impl_->Hides(impl_->list.items.front(), toOutput, view)) {
        const Color bg = impl_->list.background;
        SDL_SetRenderDrawColor(r, Channel(bg.r), Channel(bg.g), Channel(bg.b), 255);
        SDL_RenderFillRect(r, &view);
    }

    // Nothing spills into the letterbox bars.
    impl_->SetClip(view);
    SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
    bool clipping = false;
    for (const DrawItem& item : impl_->list.items) {
        if (item.clipped) {
            const Vector2 a = box.ReferenceToWindow({item.clip.x, item.clip.y + item.clip.height});
            const Vector2 b = box.ReferenceToWindow({item.clip.x + item.clip.width, item.clip.y});
            SDL_Rect clip{static_cast<int>(std::lround(a.x)), static_cast<int>(std::lround(a.y)),
                          static_cast<int>(std::lround(b.x - a.x)), static_cast<int>(std::lround(b.y - a.y))};
            SDL_Rect inView{};
            if (!SDL_IntersectRect(&clip, &view, &inView)) continue;
            impl_->SetClip(inView);
            clipping = true;
        } else if (clipping) {
            impl_->SetClip(view);
            clipping = false;
        }
        impl_->Draw(item, toOutput, box.scale);
    }
    SDL_RenderSetClipRect(r, nullptr);
    impl_->sprites->EndFrame();

    auto captures = std::move(impl_->captures);
    impl_->captures.clear();
    for (const std::string& path : captures)
        impl_->outcomes.push_back({path, impl_->Capture(path)});
    SDL_RenderPresent(r);
}

void SdlRenderDevice::Impl::Draw(const DrawItem& item, const Affine2D& toOutput, float scale) {
    const Affine2D m = toOutput * item.toScreen;
    // Off the screen: nothing to draw, and nothing to rasterise for it.
    if (item.kind != DrawItem::Kind::Text && !MayShow(m, item.visible, view)) return;
    switch (item.kind) {
        case DrawItem::Kind::Solid:
            quads->Draw(nullptr, m, item.visible, QuadUv{}, item.color);
            break;
        case DrawItem::Kind::Sprite: {
            SdlSprite* sprite = SpriteFor(item, m);
            if (!sprite) return;
            const Rect& full = item.rect;
            // The visible part's place within the whole rect gives its texture coordinates.
            const Rect& v = item.visible;
            QuadUv uv;
            uv.left = (v.x - full.x) / full.width;
            uv.right = (v.x + v.width - full.x) / full.width;
            uv.bottom = 1 - (v.y - full.y) / full.height;
            uv.top = 1 - (v.y + v.height - full.y) / full.height;
            if (item.flipX) {
                uv.left = 1 - uv.left;
                uv.right = 1 - uv.right;
            }
            // An opaque sprite at full alpha covers what is under it: a plain copy is the same and cheaper.
            const SDL_BlendMode blend = item.additive                         ? SDL_BLENDMODE_ADD
                                        : sprite->opaque && item.color.a >= 1 ? SDL_BLENDMODE_NONE
                                                                              : SDL_BLENDMODE_BLEND;
            if (quads->Blits() && DrawTurned(*sprite, m, item, uv)) break;
            if (SdlSoftPainter* painter = Soft();
                painter && painter->DrawSprite(*sprite, m, v, uv, item.color, item.additive))
                break;
            SDL_Texture* texture = sprites->Texture(*sprite);
            if (!texture) break;
            // Turned to an angle it has no turned copy for: SDL's triangles, filled by our own loop.
            if (SdlSoftPainter* painter = Soft();
                painter && sprite->raster &&
                painter->DrawTriangles(*sprite->raster, m, v, uv, item.color, blend)) {
                // The texture's state as SDL's triangles leave it.
                SDL_SetTextureBlendMode(texture, blend);
                SDL_SetTextureColorMod(texture, 255, 255, 255);
                SDL_SetTextureAlphaMod(texture, 255);
                break;
            }
            quads->Draw(texture, m, v, uv, item.color, blend, &sprite->variants);
            break;
        }
        case DrawItem::Kind::Text:
            text->Draw(item, toOutput, scale);
            break;
    }
}

SdlSprite* SdlRenderDevice::Impl::SpriteFor(const DrawItem& item, const Affine2D& m) {
    const float w = item.rect.width * Length(m.ApplyVector({1, 0}));
    const float h = item.rect.height * Length(m.ApplyVector({0, 1}));
    return sprites->Get(*item.sprite, w, h);
}

bool SdlRenderDevice::Impl::DrawTurned(SdlSprite& sprite, const Affine2D& m, const DrawItem& item,
                                       const QuadUv& uv) {
    const Rect& v = item.visible;
    const Rect& full = item.rect;
    SDL_Rect covered{};
    if (!sprite.raster || v.x != full.x || v.y != full.y || v.width != full.width ||
        v.height != full.height || SdlQuadPainter::Place(m, v, covered) != SdlQuadPainter::Placement::Rotated)
        return false;
    const SDL_BlendMode blend = item.additive ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_BLEND;
    SdlSoftPainter* painter = Soft();
    const SdlRotations::Placed placed =
        sprite.rotations.Get(painter ? nullptr : renderer.get(), *sprite.raster, blend, m, v, uv);
    if (painter && placed.texels) {
        painter->DrawRaster(*placed.texels, placed.dst.x, placed.dst.y, item.color, item.additive);
        return true;
    }
    if (!placed.texture) return false;
    SDL_SetTextureColorMod(placed.texture, Channel(item.color.r), Channel(item.color.g),
                           Channel(item.color.b));
    SDL_SetTextureAlphaMod(placed.texture, Channel(item.color.a));
    SDL_RenderCopy(renderer.get(), placed.texture, nullptr, &placed.dst);
    return true;
}

void SdlRenderDevice::Impl::SetClip(const SDL_Rect& clip) {
    SDL_RenderSetClipRect(renderer.get(), &clip);
    if (soft) soft->SetClip(clip);
}

bool SdlRenderDevice::Impl::Hides(const DrawItem& item, const Affine2D& toOutput, const SDL_Rect& view) {
    if (!quads->Blits() || item.kind != DrawItem::Kind::Sprite || item.additive || item.color.a < 1)
        return false;
    const Affine2D m = toOutput * item.toScreen;
    SDL_Rect covered{};
    if (SdlQuadPainter::Place(m, item.visible, covered) == SdlQuadPainter::Placement::Rotated ||
        !Contains(covered, view))
        return false;
    const SdlSprite* sprite = SpriteFor(item, m);
    return sprite && sprite->opaque;
}

std::string SdlRenderDevice::Impl::Capture(const std::string& path) {
    const auto fail = [&](const std::string& why) {
        Log::Error(why);
        return why;
    };
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer.get(), &w, &h);
    SurfacePtr shot(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888));
    if (!shot) return fail("render: cannot save frame to " + path + ": " + SDL_GetError());
    if (SDL_RenderReadPixels(renderer.get(), nullptr, SDL_PIXELFORMAT_ARGB8888, shot->pixels, shot->pitch) !=
        0)
        return fail("render: cannot read the frame for " + path + ": " + SDL_GetError());
    // The screen is opaque. SDL's blend blitters leave the target's alpha a little under 255 where
    // translucent texels land; that must not make the picture translucent.
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(shot->pixels) + y * shot->pitch);
        for (int x = 0; x < w; ++x)
            row[x] |= 0xFF000000u;
    }
    if (IMG_SavePNG(shot.get(), path.c_str()) != 0)
        return fail("render: cannot save frame to " + path + ": " + IMG_GetError());
    Log::Info("Saved frame to " + path);
    return {};
}

}  // namespace Engine
