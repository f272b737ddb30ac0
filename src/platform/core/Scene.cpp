#include "platform/core/Scene.h"

#include <algorithm>
#include <iterator>

#include "platform/core/BehaviourList.h"

namespace Engine {

Scene::~Scene() {
    DestroyAll();
}

GameObject* Scene::CreateObject(std::string_view name) {
    auto go = std::make_unique<GameObject>(name);
    GameObject* raw = go.get();
    Adopt(std::move(go));
    AddRoot(raw);
    return raw;
}

GameObject* Scene::CreateObject(const std::string& internedName, Transform* parent) {
    auto go = std::make_unique<GameObject>(&internedName);
    GameObject* raw = go.get();
    Adopt(std::move(go));
    if (parent) {
        raw->LinkUnder(*parent);
    } else {
        GameObject::StructureChanged();
        roots_.push_back(raw);  // new: it cannot be a root already
    }
    return raw;
}

void Scene::Adopt(std::unique_ptr<GameObject> go) {
    go->SetScene(this);
    go->sceneSlot_ = objects_.size();
    objects_.push_back(std::move(go));
}

void Scene::Adopt(std::vector<std::unique_ptr<GameObject>> objects) {
    GameObject::PlaceChanged();  // objects of another scene move here
    for (auto& go : objects)
        Adopt(std::move(go));
}

std::vector<std::unique_ptr<GameObject>> Scene::Release(GameObject* go) {
    std::vector<std::unique_ptr<GameObject>> out;
    ReleaseInto(go, out);
    return out;
}

void Scene::ReleaseInto(GameObject* go, std::vector<std::unique_ptr<GameObject>>& out) {
    // The spares are taken, so that a release within a release (none is known) only allocates.
    std::vector<GameObject*> subtree = std::move(subtreeSpare_);
    std::vector<GameObject*> stack = std::move(stackSpare_);
    subtree.clear();
    stack.assign(1, go);
    while (!stack.empty()) {
        GameObject* g = stack.back();
        stack.pop_back();
        subtree.push_back(g);
        for (Transform* c : g->transform().Children())
            stack.push_back(&c->gameObject());
    }
    // Given back in the order of the scene's list (the order they are freed in), each from its own
    // slot: releasing a tree costs its size, not the scene's (a failed load of a hundred thousand
    // objects gives them all back at once, an effect of three objects goes every frame).
    std::sort(subtree.begin(), subtree.end(),
              [](const GameObject* a, const GameObject* b) { return a->sceneSlot_ < b->sceneSlot_; });
    for (GameObject* g : subtree) {
        const std::size_t slot = g->sceneSlot_;
        if (slot < objects_.size() && objects_[slot].get() == g) {  // else not this scene's
            out.push_back(std::move(objects_[slot]));
            ++holes_;
        }
    }
    while (!objects_.empty() && !objects_.back()) {
        objects_.pop_back();
        --holes_;
    }
    if (holes_ * 2 > objects_.size()) CloseHoles();
    RemoveRoot(go);
    subtreeSpare_ = std::move(subtree);
    stackSpare_ = std::move(stack);
}

void Scene::CloseHoles() {
    std::size_t kept = 0;
    for (auto& go : objects_) {
        if (!go) continue;
        go->sceneSlot_ = kept;
        objects_[kept++] = std::move(go);
    }
    objects_.resize(kept);
    holes_ = 0;
}

void Scene::AddRoot(GameObject* go, int index) {
    GameObject::StructureChanged();
    if (std::find(roots_.begin(), roots_.end(), go) != roots_.end()) return;
    if (index < 0 || index > static_cast<int>(roots_.size()))
        roots_.push_back(go);
    else {
        GameObject::OrderChanged();  // it takes a place among the roots, not the last
        roots_.insert(roots_.begin() + index, go);
    }
}

void Scene::RemoveRoot(GameObject* go) {
    GameObject::StructureChanged();
    // A root is listed once (AddRoot sees to it); the newest go most often.
    const auto it = std::find(roots_.rbegin(), roots_.rend(), go);
    if (it != roots_.rend()) roots_.erase(std::next(it).base());
}

void Scene::Destroy(GameObject* go) {
    go->DeliverDestroy();
    BehaviourList::Leaving(*go);
    // No callback runs from here on, and the tree only goes.
    GameObject::QuietLive quiet;
    // Out of its parent's children; it goes with the rest of its tree, so it never becomes a root.
    go->Unlink();
    std::vector<std::unique_ptr<GameObject>> owned = std::move(releasedSpare_);
    owned.clear();
    ReleaseInto(go, owned);
    owned.clear();
    releasedSpare_ = std::move(owned);
}

void Scene::DestroyAll() {
    BehaviourList::SceneGoing(*this);
    const auto roots = roots_;
    for (GameObject* r : roots)
        r->DeliverDestroy();
    roots_.clear();
    GameObject::StructureChanged();
    // Children first so no object outlives the tree it points into.
    while (!objects_.empty())
        objects_.pop_back();
    holes_ = 0;
}

}  // namespace Engine
