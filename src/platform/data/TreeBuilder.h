#pragma once
// TreeBuilder: builds the objects of one file (a scene, or one copy of a prefab) in four passes:
//   1. objects, transforms and components (nested prefab copies are built whole here);
//   2. component fields;
//   3. references and event targets, by path, now that every object of the file exists;
//   4. Ref labels ("TypeName.field").
// Objects are built under construction, so no lifecycle callback runs; the caller ends construction
// once everything succeeded, or destroys what was built.
#include <memory>
#include <string>
#include <vector>

#include "platform/data/JsonFieldReader.h"

namespace Engine {

class AssetDatabase;
class Component;
class GameObject;
class Scene;
class Transform;
struct PrefabAsset;

// What a build made, in the order it made it: an object (component null) or a component.
struct BuiltPart {
    GameObject* object = nullptr;
    Component* component = nullptr;
};

// One top-level load or instantiation.
struct BuildSession {
    AssetDatabase& assets;
    std::vector<const PrefabAsset*> prefabChain;  // prefabs being built, outermost first (cycle guard)
    std::size_t objects = 0;                      // built so far, nested prefab copies included
    std::vector<BuiltPart>* made = nullptr;       // when set, every object and component made, in order
};

// More objects than this from one load or instantiation are taken for a broken or hostile file: nested
// prefabs multiply, and a few small files could otherwise ask for more memory than the machine has.
constexpr std::size_t kMaxObjectsPerBuild = 100000;

class TreeBuilder : public JsonReadContext {
  public:
    // `prefab` is null for a scene file: paths then start at the file's root objects; in a prefab they
    // start below its root ("." is the root itself).
    TreeBuilder(BuildSession& session, std::string file, const PrefabAsset* prefab);

    // Pass 1 for the object at `pointer`, under `parent` (null: a scene root). `top` objects start
    // construction themselves; the others inherit it from their parent.
    GameObject* BuildObject(const Json& object, const std::string& pointer, Scene& scene, Transform* parent,
                            bool top, int depth = 0);
    // Passes 2 to 4.
    void Finish();

    const std::string& File() const override { return file_; }
    void DeferRef(RefBase& ref, const RefBinder& binder, const std::string& path,
                  const std::string& pointer) override;
    void DeferEvent(EventList& list, std::size_t index, const std::string& pointer) override;
    void LoadAsset(AssetBase& asset, const std::string& relativePath, const std::string& pointer) override;
    void LoadPrefab(PrefabBase& prefab, const std::string& relativePath, const std::string& pointer) override;

  private:
    struct PendingComponent {
        Component* component;
        const Json* json;
        std::string pointer;
    };
    struct PendingRef {
        RefBase* ref;
        const RefBinder* binder;
        std::string path;
        std::string pointer;
    };
    struct PendingEvent {
        EventList* list;
        std::size_t index;
        std::string pointer;
    };

    [[noreturn]] void Fail(const std::string& pointer, const std::string& what) const;
    GameObject* CreatePlain(const Json& object, const std::string& pointer, Scene& scene, Transform* parent,
                            bool top);
    GameObject* CreateFromPrefab(const Json& object, const std::string& pointer, Scene& scene,
                                 Transform* parent, bool top);
    void ApplyObjectKeys(GameObject& go, const Json& object, const std::string& pointer);
    void AddComponents(GameObject& go, const Json& list, const std::string& pointer);
    GameObject* Resolve(const std::string& path, const std::string& pointer) const;

    BuildSession& session_;
    std::string file_;
    const PrefabAsset* prefab_;
    std::vector<GameObject*> fileRoots_;
    std::vector<PendingComponent> components_;
    std::vector<PendingRef> refs_;
    std::vector<PendingEvent> events_;
};

// Builds a whole copy of a prefab (passes 1-4, no lifecycle). SceneFault on a broken prefab or a cycle.
GameObject* BuildPrefab(BuildSession& session, const PrefabAsset& prefab, Scene& scene, Transform* parent,
                        bool top);

// Builds `prefab` off-scene once, so a broken prefab fails the file that names it, and checks that its
// root has the component `rootType` asks for.
void CheckPrefab(AssetDatabase& assets, const PrefabAsset& prefab, const struct PrefabRootType& rootType);

}  // namespace Engine
