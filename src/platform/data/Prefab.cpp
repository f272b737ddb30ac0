#include "platform/data/Prefab.h"

#include <algorithm>
#include <vector>

#include "platform/core/InternedString.h"
#include "platform/core/Scene.h"
#include "platform/core/World.h"
#include "platform/data/AssetDatabase.h"
#include "platform/data/PrefabAsset.h"
#include "platform/data/PrefabTemplate.h"

namespace Engine {

void PrefabBase::Set(std::shared_ptr<const PrefabAsset> asset) {
    path_ = asset ? &Intern(asset->path) : &noPath_;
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
    // Not a counted copy: the field's asset keeps the file alive while the copy is made (which runs
    // no game code), and nothing reads it once the copy wakes (its Awake may set the field again).
    const std::shared_ptr<const PrefabAsset>& asset = prefab.asset();
    if (!asset) throw SceneFault("Instantiate: the prefab field is not set");
    if (!World::HasCurrent()) throw SceneFault("Instantiate '" + asset->path + "': no World is running");
    World& world = World::Current();
    Scene* scene = parent ? parent->gameObject().scene() : world.ActiveScene();
    if (!scene) throw SceneFault("Instantiate '" + asset->path + "': no scene is loaded to put it in");

    // The file is read, checked and resolved once, into a template off-scene; a broken one fails here
    // with the file and path named, before anything is added to the scene.
    const PrefabTemplate& from = world.Get<Engine::AssetDatabase>().TemplateOf(asset);
    GameObject* root = from.Clone(*scene, parent);
    const PrefabRootType& type = prefab.RootType();
    if (!type.matches(*root)) {
        const std::string message = "Instantiate '" + asset->path + "': the root '" + root->name() +
                                    "' has no " + type.typeName + " component";
        scene->Destroy(root);
        throw SceneFault(message);
    }
    root->EndConstruction();
    return root;
}

}  // namespace Engine
