#pragma once
// Asset<T>: a field that names a file in the assets folder ("art/arrow.svg"). The scene loader fills
// it through the AssetDatabase, so every field naming the same file shares one loaded copy.
#include <memory>
#include <string>

#include "platform/core/InternedString.h"
#include "platform/core/Object.h"
#include "platform/data/AssetDatabase.h"

namespace Engine {

class AssetBase {
  public:
    virtual ~AssetBase() = default;

    // The path relative to the assets folder; empty when no asset is set.
    const std::string& path() const { return *path_; }
    virtual bool IsSet() const = 0;
    // Loads the asset through the database (throws SceneFault on a missing or broken file).
    virtual void Load(AssetDatabase& assets, const std::string& relativePath) = 0;
    virtual void Clear() = 0;
    // Takes the asset of another field of the same type (a copy of a prefab from its template).
    virtual void CopyFrom(const AssetBase& other) = 0;

  protected:
    // Shared: every copy of a prefab carries the paths of its assets.
    static inline const std::string noPath_;
    const std::string* path_ = &noPath_;
};

template <class T>
class Asset : public AssetBase {
  public:
    using asset_type = T;
    Asset() = default;
    Asset(std::shared_ptr<const T> value, std::string_view path) : value_(std::move(value)) {
        path_ = &Intern(path);
    }

    const T* Get() const { return value_.get(); }
    const std::shared_ptr<const T>& Shared() const { return value_; }
    const T* operator->() const { return &Checked(); }
    const T& operator*() const { return Checked(); }
    explicit operator bool() const { return value_ != nullptr; }

    bool IsSet() const override { return value_ != nullptr; }
    void Load(AssetDatabase& assets, const std::string& relativePath) override {
        value_ = assets.Load<T>(relativePath);
        path_ = &Intern(AssetDatabase::NormalizePath(relativePath));
    }
    void Clear() override {
        value_.reset();
        path_ = &noPath_;
    }
    void CopyFrom(const AssetBase& other) override { *this = static_cast<const Asset&>(other); }

  private:
    const T& Checked() const {
        if (!value_) throw SceneFault("asset field is not set");
        return *value_;
    }

    std::shared_ptr<const T> value_;
};

}  // namespace Engine
