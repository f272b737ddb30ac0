#pragma once
// Scene: owns the objects loaded from one scene file (or created into it) and keeps the root order.
#include <memory>
#include <string>
#include <vector>

#include "platform/core/GameObject.h"

namespace Engine {

class Scene {
  public:
    Scene(std::string name, int buildIndex) : name_(std::move(name)), buildIndex_(buildIndex) {}
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& name() const { return name_; }
    int buildIndex() const { return buildIndex_; }
    bool isLoaded() const { return loaded_; }
    void SetLoaded(bool l) { loaded_ = l; }

    const std::vector<GameObject*>& Roots() const { return roots_; }
    // Creates an object at the root of this scene.
    GameObject* CreateObject(std::string_view name);
    // Creates an object named by an interned text as the last child of `parent` (an object of this
    // scene), or as the last root when null: what a prefab copy is made of, without a search of the
    // roots or a move between them per object.
    GameObject* CreateObject(const std::string& internedName, Transform* parent);

    // Engine side: ownership moves with reparenting between scenes.
    void Adopt(std::unique_ptr<GameObject> go);
    void Adopt(std::vector<std::unique_ptr<GameObject>> objects);
    // Takes the object and its descendants out of this scene.
    std::vector<std::unique_ptr<GameObject>> Release(GameObject* go);
    // Delivers OnDisable/OnDestroy to the subtree, detaches it and frees it.
    void Destroy(GameObject* go);
    void AddRoot(GameObject* go, int index = -1);
    void RemoveRoot(GameObject* go);
    // Destroys every object (OnDisable/OnDestroy delivered).
    void DestroyAll();

  private:
    std::string name_;
    int buildIndex_;
    bool loaded_ = false;
    std::vector<GameObject*> roots_;
    // In order of adoption. An object released leaves a hole where it was (each object knows its
    // slot), so that giving back a small tree costs its size, not the scene's; the holes are closed,
    // in order, once they are half of the list.
    std::vector<std::unique_ptr<GameObject>> objects_;
    std::size_t holes_ = 0;
    // Storage kept for the next destroy (a destroy per spawned effect must not allocate each time).
    std::vector<GameObject*> subtreeSpare_, stackSpare_;
    std::vector<std::unique_ptr<GameObject>> releasedSpare_;
    void ReleaseInto(GameObject* go, std::vector<std::unique_ptr<GameObject>>& out);
    void CloseHoles();
};

}  // namespace Engine
