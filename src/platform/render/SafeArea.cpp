/*
 * Keeps a list of live components from Awake to OnDestroy, so that FitAll can lay them all out
 * again.
 */
#include "platform/render/SafeArea.h"

#include "platform/core/GameObject.h"
#include "platform/render/CanvasSize.h"

#include <algorithm>
#include <vector>

namespace Engine {

namespace {
std::vector<SafeArea*>& Live() {
    static std::vector<SafeArea*> all;  // components unregister as they go: nothing to reset
    return all;
}
}  // namespace

void SafeArea::Awake() {
    Live().push_back(this);
    Fit();
}

void SafeArea::OnDestroy() {
    // Must happen before the object goes, or FitAll would follow a dangling pointer.
    std::erase(Live(), this);
}

void SafeArea::FitAll() {
    for (SafeArea* s : Live())
        s->Fit();
}

void SafeArea::Fit() {
    Transform& t = transform();
    RectData r;
    const float inset = CanvasSize::SafeInset();
    r.anchorMin = {0, 0};
    r.anchorMax = {1, 1};
    r.pivot = {0.5f, 0.5f};
    r.anchoredPosition = {0, 0};
    // Relative to the stretched anchors: an inset of 40 gives -80, 40 off each side.
    r.sizeDelta = {-2 * inset, 0};
    t.SetRect(r);
}

}  // namespace Engine
