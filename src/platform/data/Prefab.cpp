#include "platform/data/Prefab.h"

#include <algorithm>
#include <vector>

#include "platform/core/Scene.h"
#include "platform/core/World.h"
#include "platform/data/AssetDatabase.h"
#include "platform/data/PrefabAsset.h"
#include "platform/data/TreeBuilder.h"

namespace Engine {

void PrefabBase::Set(std::shared_ptr<const PrefabAsset> asset) {
    path_ = asset ? asset->path : std::string();
    asset_ = std::move(asset);
}

const PrefabRootType& PrefabBase::RootType() const {
    static const PrefabRootType any{nullptr, [](const GameObject&) { return true; }};
    return any;
}

void PrefabBase::Load(AssetDatabase& assets, const std::string& relativePath) {
    Set(assets.Load<PrefabAsset>(relativePath));
}

GameObject* Instantiate(const PrefabBase& prefab, Transform* parent) {
    const std::shared_ptr<const PrefabAsset> asset = prefab.asset();  // kept alive while building
    if (!asset) throw SceneFault("Instantiate: the prefab field is not set");
    if (!World::HasCurrent()) throw SceneFault("Instantiate '" + asset->path + "': no World is running");
    World& world = World::Current();
    Scene* scene = parent ? parent->gameObject().scene() : world.ActiveScene();
    if (!scene) throw SceneFault("Instantiate '" + asset->path + "': no scene is loaded to put it in");

    // What was there before, so that a failed build can remove exactly what it added.
    const std::vector<GameObject*> rootsBefore = scene->Roots();
    std::vector<Transform*> childrenBefore;
    if (parent) childrenBefore = parent->Children();
    GameObject* root = nullptr;
    try {
        BuildSession session{world.Get<Engine::AssetDatabase>(), {}};
        root = BuildPrefab(session, *asset, *scene, parent, true);
        const PrefabRootType& type = prefab.RootType();
        if (!type.matches(*root))
            throw SceneFault("Instantiate '" + asset->path + "': the root '" + root->name() + "' has no " +
                             type.typeName + " component");
    } catch (...) {
        std::vector<GameObject*> added;
        for (GameObject* r : scene->Roots())
            if (std::find(rootsBefore.begin(), rootsBefore.end(), r) == rootsBefore.end()) added.push_back(r);
        if (parent)
            for (Transform* c : parent->Children())
                if (std::find(childrenBefore.begin(), childrenBefore.end(), c) == childrenBefore.end())
                    added.push_back(&c->gameObject());
        for (GameObject* go : added)
            scene->Destroy(go);
        throw;
    }
    root->EndConstruction();
    return root;
}

}  // namespace Engine
