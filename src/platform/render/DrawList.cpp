/*
 * Turns a world into one flat list of items in draw order. BuildDrawList empties the list, adds
 * what the main camera sees, then walks the tree of each root canvas. CollectCanvases refits
 * canvases and safe areas before returning, so the UI matrices are read after that. Items hold raw
 * pointers to sprites and texts, so a list must not outlive them.
 */
#include "platform/render/DrawList.h"

#include <algorithm>
#include <optional>

#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/render/Button.h"
#include "platform/render/Camera.h"
#include "platform/render/Canvas.h"
#include "platform/render/Gizmos.h"
#include "platform/render/Image.h"
#include "platform/render/SafeArea.h"
#include "platform/render/ScrollRect.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/Text.h"

namespace Engine {

namespace {

Color Multiply(Color a, Color b) {
    return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}

// Does not look at whether the object is active; the tree walks do that by skipping inactive
// objects.
bool Draws(const Component& c) {
    return c.Enabled() && !c.IsDestroyRequested();
}

// Depth first, parents before children. An inactive object ends the walk of its whole subtree, so
// activeSelf is enough when starting from a root. The callback must not add or remove components
// or children, since both loops are iterating over them.
template <class T, class F>
void ForEachActive(GameObject& go, F&& f) {
    if (!go.activeSelf()) return;
    for (const auto& c : go.Components())
        if (auto* t = dynamic_cast<T*>(c.get()); t && Draws(*t)) f(*t);
    for (Transform* child : go.transform().Children())
        ForEachActive<T>(child->gameObject(), f);
}

void WalkUi(GameObject& go, const std::function<void(GameObject&)>& visit) {
    if (!go.activeSelf()) return;
    visit(go);
    for (Transform* child : go.transform().Children())
        WalkUi(child->gameObject(), visit);
}

void AddWorldSprites(const World& world, DrawList& out) {
    Camera* cam = Camera::Main();
    // Without a camera the whole world pass is left out, particles and debug lines included, and
    // the background stays the black set by BuildDrawList.
    if (!cam) return;
    out.background = cam->backgroundColor;
    std::vector<SpriteRenderer*> sprites;
    for (const auto& scene : world.Scenes())
        for (GameObject* root : scene->Roots())
            ForEachActive<SpriteRenderer>(*root, [&](SpriteRenderer& s) {
                if (s.sprite && s.color.a > 0) sprites.push_back(&s);
            });
    // Stable, so sprites with equal sortingOrder keep scene and hierarchy order instead of
    // swapping between frames.
    std::stable_sort(sprites.begin(), sprites.end(), [](const SpriteRenderer* a, const SpriteRenderer* b) {
        return a->sortingOrder < b->sortingOrder;
    });
    const Affine2D view = cam->WorldToScreenMatrix();
    for (SpriteRenderer* s : sprites) {
        DrawItem item;
        item.kind = DrawItem::Kind::Sprite;
        item.toScreen = view * s->transform().LocalToWorld();
        item.rect = item.visible = s->LocalRect();
        item.color = s->color;
        item.sprite = s->sprite.Get();
        item.flipX = s->flipX;
        item.sortingOrder = s->sortingOrder;
        if (item.rect.width > 0 && item.rect.height > 0) out.items.push_back(item);
    }
    // Particles (and any other source of the world pass) sort in among the sprites; debug lines go
    // over the whole world.
    world.ForEachAs<WorldDrawSource>([&](const WorldDrawSource& s) { s.AppendDrawItems(view, out.items); });
    // Sources append behind the sprites, so a second sort is needed: with sprites at 0, 2 and 5, a
    // particle at 2 moves to just before 5, over the sprite it ties with. Debug lines must be
    // added after this sort, because their sortingOrder of 0 would put them under higher sprites.
    std::stable_sort(out.items.begin(), out.items.end(),
                     [](const DrawItem& a, const DrawItem& b) { return a.sortingOrder < b.sortingOrder; });
    AppendGizmoDrawItems(view, out.items);
}

void AddUiObject(GameObject& go, DrawList& out, const std::optional<Rect>& clip) {
    if (!go.transform().IsRect()) return;
    for (const auto& c : go.Components()) {
        if (!Draws(*c)) continue;
        if (auto* image = dynamic_cast<Image*>(c.get())) {
            Color color = image->color();
            // The tint comes from a button on the same object and multiplies alpha too: an opaque
            // image under the default disabledColor is drawn at alpha 0.5. A disabled Button
            // component leaves the image untinted.
            if (auto* button = go.GetComponent<Button>(); button && Draws(*button))
                color = Multiply(color, button->Tint());
            DrawItem item;
            item.kind = image->sprite ? DrawItem::Kind::Sprite : DrawItem::Kind::Solid;
            // No camera view is applied, as UI world positions are already canvas units.
            item.toScreen = go.transform().LocalToWorld();
            item.rect = image->DrawnRect();
            item.visible = image->FilledRect();
            item.color = color;
            item.sprite = image->sprite.Get();
            if (clip) item.clipped = true, item.clip = *clip;
            if (color.a > 0 && item.visible.width > 0 && item.visible.height > 0) out.items.push_back(item);
        } else if (auto* text = dynamic_cast<Text*>(c.get())) {
            if (text->text().empty() || text->color().a <= 0) continue;
            DrawItem item;
            item.kind = DrawItem::Kind::Text;
            item.toScreen = go.transform().LocalToWorld();
            item.rect = item.visible = go.transform().LocalRect();
            item.color = text->color();
            item.text = text;
            if (clip) item.clipped = true, item.clip = *clip;
            out.items.push_back(item);
        }
    }
}

// Rects that do not meet give a zero size, never a negative one: spans 0 to 10 and 20 to 30 give
// x0 = 20, x1 = 10 and width 0.
Rect Intersect(const Rect& a, const Rect& b) {
    const float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const float x1 = std::min(a.x + a.width, b.x + b.width), y1 = std::min(a.y + a.height, b.y + b.height);
    return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

// Parents before children; below a scroll view everything is clipped to its viewport.
void AddUiTree(GameObject& go, DrawList& out, std::optional<Rect> clip) {
    if (!go.activeSelf()) return;
    AddUiObject(go, out, clip);
    // Set after the object itself is added, so a scroll view's own image keeps the outer clip.
    // clip is passed by value, so the narrowing reaches this subtree but not siblings, and a
    // nested scroll view can only shrink it.
    if (auto* scroll = go.GetComponent<ScrollRect>(); scroll && Draws(*scroll))
        clip = clip ? Intersect(*clip, scroll->ScreenRect()) : scroll->ScreenRect();
    for (Transform* child : go.transform().Children())
        AddUiTree(child->gameObject(), out, clip);
}

}  // namespace

std::vector<Canvas*> CollectCanvases(const World& world) {
    std::vector<Canvas*> canvases;
    for (const auto& scene : world.Scenes())
        for (GameObject* root : scene->Roots())
            ForEachActive<Canvas>(*root, [&](Canvas& c) {
                // Nested canvases are left out because AddUiTree reaches them through the outer
                // one; listing them would draw them twice. Their own sortingOrder therefore has no
                // effect here.
                if (c.IsRootCanvas()) canvases.push_back(&c);
            });
    std::stable_sort(canvases.begin(), canvases.end(),
                     [](const Canvas* a, const Canvas* b) { return a->sortingOrder < b->sortingOrder; });
    for (Canvas* c : canvases)
        c->FitReferenceScreen();
    SafeArea::FitAll();
    return canvases;
}

void ForEachUiObject(Canvas& canvas, const std::function<void(GameObject&)>& visit) {
    WalkUi(canvas.gameObject(), visit);
}

void BuildDrawList(const World& world, DrawList& out) {
    out.background = Color{0, 0, 0, 1};
    out.items.clear();
    AddWorldSprites(world, out);
    for (Canvas* canvas : CollectCanvases(world))
        AddUiTree(canvas->gameObject(), out, std::nullopt);
}

}  // namespace Engine
