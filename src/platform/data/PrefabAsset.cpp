/*
 * Reads and parses one prefab file into a shared PrefabAsset, checking only that its top level is
 * a JSON object; what the object holds is checked when it is built.
 */
#include "platform/data/PrefabAsset.h"

namespace Engine {

std::shared_ptr<PrefabAsset> PrefabAsset::LoadFile(const std::string& fullPath,
                                                   const std::string& relativePath) {
    auto prefab = std::make_shared<PrefabAsset>();
    prefab->path = relativePath;
    prefab->file = fullPath;
    prefab->root = ParseJsonFile(fullPath);
    if (!prefab->root.is_object())
        throw DataFault(fullPath, "", "a prefab file holds one object, got " + JsonKind(prefab->root));
    return prefab;
}

}  // namespace Engine
