#include "platform/core/Scene.h"

#include <algorithm>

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

void Scene::Adopt(std::unique_ptr<GameObject> go) {
    go->SetScene(this);
    objects_.push_back(std::move(go));
}

void Scene::Adopt(std::vector<std::unique_ptr<GameObject>> objects) {
    for (auto& go : objects) {
        go->SetScene(this);
        objects_.push_back(std::move(go));
    }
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
    // One pass over the marked tree that keeps the order of both parts: releasing a big tree must not
    // cost the square of its size (a failed load of a hundred thousand objects gives them all back at
    // once), nor a small one a search per object of the scene.
    for (GameObject* g : subtree)
        g->releasing_ = true;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < objects_.size(); ++i) {
        if (objects_[i]->releasing_)
            out.push_back(std::move(objects_[i]));
        else if (kept++ != i)
            objects_[kept - 1] = std::move(objects_[i]);
    }
    objects_.resize(kept);
    for (GameObject* g : subtree)  // still alive: `out` holds them
        g->releasing_ = false;
    RemoveRoot(go);
    subtreeSpare_ = std::move(subtree);
    stackSpare_ = std::move(stack);
}

void Scene::AddRoot(GameObject* go, int index) {
    GameObject::StructureChanged();
    if (std::find(roots_.begin(), roots_.end(), go) != roots_.end()) return;
    if (index < 0 || index > static_cast<int>(roots_.size()))
        roots_.push_back(go);
    else
        roots_.insert(roots_.begin() + index, go);
}

void Scene::RemoveRoot(GameObject* go) {
    GameObject::StructureChanged();
    roots_.erase(std::remove(roots_.begin(), roots_.end(), go), roots_.end());
}

void Scene::Destroy(GameObject* go) {
    go->DeliverDestroy();
    BehaviourList::Leaving(*go);
    // No callback runs from here on, and the tree only goes.
    GameObject::QuietLive quiet;
    if (go->transform().parent()) go->transform().SetParent(nullptr, false);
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
}

}  // namespace Engine
