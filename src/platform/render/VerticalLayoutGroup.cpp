/*
 * Stacks child rects downwards in one pass, carrying a running offset y that finally becomes the
 * group's own height. With paddingTop 10, spacing 5 and heights 40 and 30, the rows land at -10
 * and -55, and y ends at 85 plus paddingBottom.
 */
#include "platform/render/VerticalLayoutGroup.h"

#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/data/FieldVisitor.h"

namespace Engine {

void VerticalLayoutGroup::Reflect(FieldVisitor& v) {
    v.Field("spacing", spacing);
    v.Field("paddingTop", paddingTop);
    v.Field("paddingBottom", paddingBottom);
    v.Field("fitHeight", fitHeight);
}

void VerticalLayoutGroup::Arrange() {
    float y = paddingTop;
    bool first = true;
    for (Transform* child : transform().Children()) {
        GameObject& go = child->gameObject();
        // Rows on their way out (destroyed at the end of the frame) take no room.
        if (!go.activeSelf() || go.IsDestroyRequested() || !child->IsRect()) continue;
        if (!first) y += spacing;
        first = false;
        RectData& r = child->Rect();
        // Must be read before the anchors below change. With equal vertical anchors sizeDelta.y is
        // the height itself; a stretched child needs its resolved rect.
        const float height = r.anchorMin.y == r.anchorMax.y ? r.sizeDelta.y : child->LocalRect().height;
        r.anchorMin = {0, 1};
        r.anchorMax = {1, 1};
        r.pivot = {0.5f, 1};
        r.sizeDelta = {0, height};
        r.anchoredPosition = {0, -y};
        y += height;
    }
    y += paddingBottom;
    if (fitHeight && transform().IsRect()) {
        RectData& own = transform().Rect();
        own.anchorMin.y = own.anchorMax.y = 1;
        own.pivot.y = 1;
        own.sizeDelta.y = y;
    }
}

}  // namespace Engine
