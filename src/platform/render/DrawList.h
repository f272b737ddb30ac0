#pragma once
// DrawList: what one frame draws, in order, independent of the backend. World sprites come first by
// sortingOrder, then each canvas (by sortingOrder) with its elements depth first, parents before
// children. Positions are reference pixels of the 1920x1080 screen, origin bottom left, y up.
#include <functional>
#include <vector>

#include "platform/core/Math.h"

namespace Engine {

class Canvas;
class GameObject;
class Text;
class World;
struct SpriteAsset;

struct DrawItem {
    enum class Kind { Solid, Sprite, Text };
    Kind kind = Kind::Solid;
    Affine2D toScreen;  // item-local space -> reference pixels
    Rect rect;          // the whole item in local space; a sprite is stretched over it
    Rect visible;       // the part that is drawn (a partial fill crops it)
    Color color;
    const SpriteAsset* sprite = nullptr;  // Kind::Sprite
    bool flipX = false;
    const Text* text = nullptr;  // Kind::Text
    int sortingOrder = 0;        // world items: sprites and particles are drawn in this order
    bool additive = false;       // Kind::Sprite: light is added (glows) instead of alpha-blended
    bool clipped = false;        // UI inside a scroll view: only the part within `clip` is drawn
    Rect clip;                   // reference pixels
};

// A World service that adds items to the world pass, sorted in among the sprites by sortingOrder
// (the particle systems are one).
class WorldDrawSource {
  public:
    virtual ~WorldDrawSource() = default;
    // `view` maps world units to reference pixels.
    virtual void AppendDrawItems(const Affine2D& view, std::vector<DrawItem>& items) const = 0;
};

struct DrawList {
    Color background{0, 0, 0, 1};
    std::vector<DrawItem> items;
};

// Root canvases that are active and enabled, by sortingOrder (ties keep scene and hierarchy order).
// Each one's rect is refitted to the reference screen on the way.
std::vector<Canvas*> CollectCanvases(const World& world);
// Visits the canvas's object and its active descendants, depth first, parents before children.
void ForEachUiObject(Canvas& canvas, const std::function<void(GameObject&)>& visit);
void BuildDrawList(const World& world, DrawList& out);

}  // namespace Engine
