#pragma once
// PrefabTemplate: one copy of a prefab built off-scene from its file, never awoken, that Instantiate
// copies: the file is read, checked and its paths resolved once, and each copy is made object by
// object and field by field from the template, in the order a build from the file makes them.
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/core/Scene.h"
#include "platform/data/ComponentRegistry.h"

namespace Engine {

class AssetDatabase;
class Component;
class GameObject;
class Transform;
struct PrefabAsset;

class PrefabTemplate {
  public:
    // Builds the template; throws SceneFault as a build of the file would (it names the file and path).
    PrefabTemplate(AssetDatabase& assets, const PrefabAsset& prefab);
    ~PrefabTemplate();
    PrefabTemplate(const PrefabTemplate&) = delete;
    PrefabTemplate& operator=(const PrefabTemplate&) = delete;

    // A new copy under `parent` (null: a root of `scene`), under construction like a fresh build.
    GameObject* Clone(Scene& scene, Transform* parent) const;

    // Where one field value of a template's component lives, in the order its Reflect visits them.
    struct Leaf {
        const void* from = nullptr;
        // A list's size, an enum's value, or for a Ref into the template 1 + the index of the object
        // it points at (0: null or outside, read when copied).
        std::size_t number = 0;
    };

  private:
    struct Object {
        GameObject* go;
        int parent;  // index into objects_, -1 for the root
    };
    struct Part {
        Component* component;
        int object;
        std::size_t slot;  // its index among the object's components
        const ComponentRegistry::Entry* type;
        std::vector<Leaf> leaves;
    };
    struct Step {
        int object = -1;  // creates objects_[object], else adds parts_[part]
        int part = -1;
    };
    friend class FieldCopier;
    friend class LeafRecorder;
    int IndexOf(const GameObject* go) const;

    Scene scene_;
    std::vector<Object> objects_;
    std::vector<Part> parts_;
    std::vector<Step> steps_;
    std::unordered_map<const GameObject*, int> index_;
    mutable std::vector<GameObject*> made_;  // the copy's objects while Clone runs (it calls no game code)
};

}  // namespace Engine
