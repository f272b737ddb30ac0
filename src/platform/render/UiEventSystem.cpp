/*
 * Turns pointer events into button presses and clicks, and lets code click a button by name or
 * reference. A pointer going down is hit-tested against the UI, and the button found is remembered
 * under that pointer's id until it is released. The release ends the press, and clicks only if the
 * same button is found under the pointer again. Direct clicks skip the hit test but still respect
 * pause and interactability.
 */
#include "platform/render/UiEventSystem.h"

#include "platform/core/GameObject.h"
#include "platform/core/UnpausedGroup.h"
#include "platform/input/Input.h"
#include "platform/render/Canvas.h"
#include "platform/render/DrawList.h"
#include "platform/render/Image.h"

namespace Engine {

namespace {

bool Live(const Component& c) {
    return c.Enabled() && !c.IsDestroyRequested();
}

bool IsHitTarget(const GameObject& go) {
    if (!go.transform().IsRect()) return false;
    for (const auto& c : go.Components()) {
        if (!Live(*c)) continue;
        // Interactability is not checked here, so a disabled-looking button still covers what lies
        // beneath it.
        if (dynamic_cast<const Button*>(c.get())) return true;
        if (auto* image = dynamic_cast<const Image*>(c.get()); image && image->raycastTarget) return true;
    }
    return false;
}

bool Contains(const Transform& t, Vector2 point) {
    // The point is taken into the element's own space, so the rectangle test also holds for turned
    // or scaled elements.
    return t.LocalRect().Contains(t.LocalToWorld().Inverse().Apply(point));
}

GameObject* TopmostHit(Vector2 point) {
    GameObject* hit = nullptr;
    // Later elements draw over earlier ones, so the last hit wins.
    for (Canvas* canvas : CollectCanvases(World::Current()))
        ForEachUiObject(*canvas, [&](GameObject& go) {
            if (IsHitTarget(go) && Contains(go.transform(), point)) hit = &go;
        });
    return hit;
}

bool Usable(const Button& b) {
    return b.interactable && b.IsActiveAndEnabled() && !b.IsDestroyRequested();
}

Button* FindNamedButton(GameObject& go, const std::string& name) {
    // An inactive object hides its whole subtree from the search. Otherwise the object itself is
    // tried first, then its children in order, depth first.
    if (!go.activeSelf()) return nullptr;
    if (go.name() == name)
        if (auto* b = go.GetComponent<Button>(); b && b->Enabled()) return b;
    for (Transform* child : go.transform().Children())
        if (Button* b = FindNamedButton(child->gameObject(), name)) return b;
    return nullptr;
}

}  // namespace

Button* UiEventSystem::ButtonAt(Vector2 point) {
    GameObject* hit = TopmostHit(point);
    if (!hit) return nullptr;
    // The hit may be a picture inside a button, so the search goes up through its parents. A
    // topmost hit with no button there gives null, even if a button lies underneath.
    Button* b = hit->GetComponentInParent<Button>();
    return b && Usable(*b) && RunsNow(b) ? b : nullptr;
}

void UiEventSystem::AfterInput() {
    Input& input = World::Current().Get<Engine::Input>();
    for (const PointerEvent& e : input.PointerEvents()) {
        if (e.down) {
            Button* b = ButtonAt(e.position);
            if (!b) continue;
            input.CapturePointer(e.pointer);
            b->AddPress();
            presses_[e.pointer] = b;
            continue;
        }
        auto it = presses_.find(e.pointer);
        if (it == presses_.end()) continue;
        // Null when the button has gone since the press; the entry is erased either way.
        Button* b = it->second.Get();
        presses_.erase(it);
        if (!b) continue;
        // Runs before the second hit test, so a press that slides off the button, or is overtaken
        // by a pause, still ends, just without a click.
        b->RemovePress();
        if (ButtonAt(e.position) == b) b->Click();
    }
}

bool UiEventSystem::Click(const std::string& objectName) {
    for (const auto& scene : World::Current().Scenes())
        for (GameObject* root : scene->Roots())
            if (Button* b = FindNamedButton(*root, objectName)) return Click(*b);
    return false;
}

// True means the button was active and could be addressed, even if pause or interactability kept
// the click from doing anything. False means it was inactive, disabled or about to be destroyed.
bool UiEventSystem::Click(Button& button) {
    if (!button.IsActiveAndEnabled() || button.IsDestroyRequested()) return false;
    if (!RunsNow(&button)) {
        Log::Info("button '" + button.gameObject().name() +
                  "' is frozen by the pause; the click does nothing");
        return true;
    }
    if (!button.interactable) {
        Log::Info("button '" + button.gameObject().name() + "' is not interactable; the click does nothing");
        return true;
    }
    button.Click();
    return true;
}

}  // namespace Engine
