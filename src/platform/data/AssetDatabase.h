#pragma once
// AssetDatabase: loads game data files from the assets folder and keeps one copy of each, keyed by
// (type, path). An asset type T provides
//   static std::shared_ptr<T> LoadFile(const std::string& fullPath, const std::string& relativePath);
// which throws SceneFault on a broken file.
#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <utility>

#include "platform/core/Object.h"
#include "platform/core/World.h"

namespace Engine {

class PrefabTemplate;
struct PrefabAsset;

class AssetDatabase : public Service {
  public:
    AssetDatabase();
    explicit AssetDatabase(std::string root);
    ~AssetDatabase() override;

    // The assets folder that relative paths start from. Changing it empties the cache.
    const std::string& root() const { return root_; }
    void SetRoot(std::string root);

    template <class T>
    std::shared_ptr<const T> Load(const std::string& relativePath) {
        const std::string key = NormalizePath(relativePath);
        const std::type_index type(typeid(T));
        if (auto it = cache_.find({type, key}); it != cache_.end())
            return std::static_pointer_cast<const T>(it->second);
        const std::string full = FullPath(key);
        RequireFile(key, full);
        std::shared_ptr<const T> asset = T::LoadFile(full, key);
        if (!asset) throw SceneFault("asset '" + key + "' could not be loaded");
        cache_[{type, key}] = asset;
        return asset;
    }

    // Checks a path given by data: relative, forward slashes, never leaving the assets folder. Returns
    // it in normal form ("art/./a.svg" -> "art/a.svg"); throws SceneFault otherwise.
    static std::string NormalizePath(const std::string& relativePath);
    // The file a normalised relative path names.
    std::string FullPath(const std::string& normalizedPath) const;
    bool Exists(const std::string& relativePath) const;

    void Clear();
    std::size_t CachedCount() const { return cache_.size(); }

    // The template Instantiate copies `prefab` from, built on first use (SceneFault as a build of the
    // file would throw; a template that failed is tried again next time).
    const PrefabTemplate& TemplateOf(const std::shared_ptr<const PrefabAsset>& prefab);
    // Builds the template of every prefab loaded so far, and of those their building loads, which
    // Instantiate would otherwise build on a first copy. Returns how many it built.
    std::size_t BuildPrefabTemplates();

  private:
    void RequireFile(const std::string& key, const std::string& full) const;

    std::string root_;
    std::map<std::pair<std::type_index, std::string>, std::shared_ptr<const void>> cache_;
    struct Template {
        std::weak_ptr<const PrefabAsset> prefab;  // a prefab freed and another made at its address differ
        std::unique_ptr<PrefabTemplate> built;
    };
    std::map<const PrefabAsset*, Template> templates_;
};

}  // namespace Engine
