/*
 * Pins a root canvas to the screen rectangle, and tells root canvases from nested ones by walking
 * up the parents.
 */
#include "platform/render/Canvas.h"

#include <utility>

#include "platform/core/GameObject.h"
#include "platform/data/FieldVisitor.h"
#include "platform/render/CanvasSize.h"

namespace Engine {

void Canvas::Reflect(FieldVisitor& v) {
    v.Field("sortingOrder", sortingOrder);
}

void Canvas::FitReferenceScreen() {
    if (!IsRootCanvas()) return;
    Transform& t = transform();
    RectData r = t.IsRect() ? std::as_const(t).Rect() : RectData{};
    // The centre pivot is why the position set below is half the canvas size: a 2340-unit canvas
    // goes to x 1170, y 540. Its z is kept.
    r.anchorMin = r.anchorMax = {0, 0};
    r.pivot = {0.5f, 0.5f};
    r.sizeDelta = {CanvasSize::Width(), CanvasSize::Height()};
    t.SetRect(r);
    t.SetLocalEulerZ(0);
    t.SetLocalScale({1, 1, 1});
    // World placement even if the canvas object sits under a plain (non-UI) parent.
    t.SetPosition({CanvasSize::Width() / 2, CanvasSize::Height() / 2, t.position().z});
}

bool Canvas::IsRootCanvas() const {
    // Starts at the parent, so a canvas never counts itself.
    for (Transform* p = transform().parent(); p; p = p->parent())
        if (p->gameObject().GetComponent<Canvas>()) return false;
    return true;
}

}  // namespace Engine
