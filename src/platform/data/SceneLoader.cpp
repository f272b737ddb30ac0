/*
 * Builds the objects of a scene file into a scene that may already hold others, then wakes them.
 * The document's outer shape is checked before anything is created. A fault while building
 * destroys the new roots again, but a fault while waking leaves them in place and is passed on
 * after all have had their turn.
 */
#include "platform/data/SceneLoader.h"

#include <algorithm>
#include <exception>
#include <nlohmann/json.hpp>
#include <vector>

#include "platform/core/Scene.h"
#include "platform/core/World.h"
#include "platform/data/AssetDatabase.h"
#include "platform/data/TreeBuilder.h"

namespace Engine {

void LoadSceneFile(Scene& scene, const std::string& path, AssetDatabase& assets) {
    const Json doc = ParseJsonFile(path);
    if (!doc.is_object())
        throw DataFault(path, "", "a scene file holds {\"objects\": [...]}, got " + JsonKind(doc));
    for (const auto& [key, value] : doc.items())
        if (key != "objects")
            throw DataFault(path, PointerKey("", key), "unknown key '" + key + "' (a scene has objects)");
    const auto objects = doc.find("objects");
    if (objects == doc.end()) return;
    if (!objects->is_array())
        throw DataFault(path, "/objects", "expected an array of objects, got " + JsonKind(*objects));

    const std::vector<GameObject*> before = scene.Roots();
    // Finds the new roots by comparison, which also catches those of a build that broke off
    // halfway. The result is a separate list, so destroying a root, or an Awake that changes the
    // scene's roots, does not disturb the loops over it.
    const auto created = [&] {
        std::vector<GameObject*> out;
        for (GameObject* r : scene.Roots())
            if (std::find(before.begin(), before.end(), r) == before.end()) out.push_back(r);
        return out;
    };
    try {
        BuildSession session{assets, {}};
        TreeBuilder builder(session, path, nullptr);
        for (std::size_t i = 0; i < objects->size(); ++i)
            builder.BuildObject((*objects)[i], PointerIndex("/objects", i), scene, nullptr, true);
        // Still inside the try: a fault raised here takes the objects out again as well.
        builder.Finish();
    } catch (...) {
        for (GameObject* r : created())
            scene.Destroy(r);
        throw;
    }

    // Every root comes to life even if an earlier one's Awake throws; the first such fault is passed on.
    std::exception_ptr firstFault;
    for (GameObject* r : created()) {
        try {
            r->EndConstruction();
        } catch (...) {
            if (!firstFault) firstFault = std::current_exception();
        }
    }
    if (firstFault) std::rethrow_exception(firstFault);
}

void LoadSceneFile(Scene& scene, const std::string& path) {
    if (!World::HasCurrent()) throw SceneFault(path + ": no World is running to give the assets folder");
    LoadSceneFile(scene, path, World::Current().Get<Engine::AssetDatabase>());
}

}  // namespace Engine
