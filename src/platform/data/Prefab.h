#pragma once
// Prefab<T>: a field naming a prefab file ("prefabs/Arrow.json"). Instantiate builds a fresh copy of
// its object tree, binds the fields, then delivers Awake/OnEnable. Prefab<T> promises that the root
// object has a T component; the scene loader checks that when the file is loaded.
#include <memory>
#include <string>
#include <type_traits>

#include "platform/core/GameObject.h"

namespace Engine {

class AssetDatabase;
struct PrefabAsset;
class Transform;

// The type a Prefab<T> field asks of its root, checked against a built copy.
struct PrefabRootType {
    const char* typeName;  // null for Prefab<GameObject>: any root will do
    bool (*matches)(const GameObject& root);
};

class PrefabBase {
  public:
    virtual ~PrefabBase() = default;

    const std::string& path() const { return *path_; }
    const std::shared_ptr<const PrefabAsset>& asset() const { return asset_; }
    bool IsSet() const { return asset_ != nullptr; }
    explicit operator bool() const { return IsSet(); }

    void Set(std::shared_ptr<const PrefabAsset> asset);
    // Loads the prefab file through the database (parsed only; it is checked when first built).
    void Load(AssetDatabase& assets, const std::string& relativePath);
    void Clear() { Set(nullptr); }

    virtual const PrefabRootType& RootType() const;

  private:
    static inline const std::string noPath_;
    const std::string* path_ = &noPath_;  // shared: every copy of a prefab carries it
    std::shared_ptr<const PrefabAsset> asset_;
};

template <class T = GameObject>
class Prefab : public PrefabBase {
  public:
    using element_type = T;
    const PrefabRootType& RootType() const override {
        if constexpr (std::is_same_v<T, GameObject>) {
            return PrefabBase::RootType();
        } else {
            static const PrefabRootType type{
                T::kTypeName, [](const GameObject& root) { return root.GetComponent<T>() != nullptr; }};
            return type;
        }
    }
};

// Builds a copy of the prefab under `parent` (in the parent's scene), or at the root of the World's
// active scene. All or nothing: on a SceneFault nothing of the copy remains and no callback has run.
GameObject* Instantiate(const PrefabBase& prefab, Transform* parent = nullptr);

template <class T>
T* Instantiate(const Prefab<T>& prefab, Transform* parent = nullptr) {
    GameObject* root = Instantiate(static_cast<const PrefabBase&>(prefab), parent);
    if constexpr (std::is_same_v<T, GameObject>) {
        return root;
    } else {
        // The root type was checked before the copy came to life; only its own Awake could remove it.
        if (T* c = root->GetComponent<T>()) return c;
        throw SceneFault("prefab '" + prefab.path() + "': the root '" + root->name() + "' has no " +
                         T::kTypeName);
    }
}

}  // namespace Engine
