#pragma once
// PrefabAsset: a parsed prefab file (prefabs/*.json): one object in the scene object format, the root
// of the tree that Instantiate builds.
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/data/DataFile.h"

namespace Engine {

class GameObject;

struct PrefabAsset {
    std::string path;  // relative to the assets folder
    std::string file;  // the file as opened, for messages
    Json root;

    static std::shared_ptr<PrefabAsset> LoadFile(const std::string& fullPath,
                                                 const std::string& relativePath);

    // Load-time check bookkeeping of the scene loader: a prefab is built once, off-scene, the first
    // time a file references it, so that a broken prefab fails the load that names it.
    enum class Check { None, Running, Done };
    mutable Check check = Check::None;
    mutable GameObject* checkRoot = nullptr;       // the off-scene copy while Running
    mutable std::vector<const void*> rootTypesOk;  // Prefab<T> root types already confirmed
};

}  // namespace Engine
