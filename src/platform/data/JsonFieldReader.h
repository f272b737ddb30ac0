#pragma once
// JsonFieldReader: sets a component's fields from its JSON object in a scene or prefab file. Plain
// values are set at once; references, event targets, prefabs and assets go through the context, which
// resolves references once every object of the file exists.
#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "platform/data/DataFile.h"
#include "platform/data/FieldVisitor.h"

namespace Engine {

class JsonReadContext {
  public:
    virtual ~JsonReadContext() = default;
    virtual const std::string& File() const = 0;
    // Binds `ref` to the object `path` names once the whole file is built.
    virtual void DeferRef(RefBase& ref, const RefBinder& binder, const std::string& path,
                          const std::string& pointer) = 0;
    // Binds entry `index` of `list` (its targetPath and componentType are filled in) the same way.
    virtual void DeferEvent(EventList& list, std::size_t index, const std::string& pointer) = 0;
    virtual void LoadAsset(AssetBase& asset, const std::string& relativePath, const std::string& pointer) = 0;
    virtual void LoadPrefab(PrefabBase& prefab, const std::string& relativePath,
                            const std::string& pointer) = 0;
};

class JsonFieldReader : public FieldVisitor {
  public:
    JsonFieldReader(JsonReadContext& context, const Json& node, std::string pointer);

    // Reads a component: its JSON object's keys other than `reservedKeys` must all be fields it declares.
    void ReadComponent(Component& component, std::span<const char* const> reservedKeys);

    bool Enter(const char* name) override;
    void Leave() override;
    std::size_t BeginList(std::size_t currentSize) override;
    void EnterIndex(std::size_t index) override;
    void LeaveIndex() override;
    void EndList() override;
    void BeginRecord() override;
    void EndRecord() override;
    bool IsReading() const override { return true; }

    void Visit(float& v) override;
    void Visit(int& v) override;
    void Visit(bool& v) override;
    void Visit(std::string& v) override;
    void Visit(Vector2& v) override;
    void Visit(Vector3& v) override;
    void Visit(Color& v) override;
    void Visit(AnimationCurve& v) override;
    void Visit(EventList& v) override;
    void VisitEnum(int& value, std::span<const char* const> names) override;
    void VisitRef(RefBase& ref, const RefBinder& binder) override;
    void VisitPrefab(PrefabBase& prefab) override;
    void VisitAsset(AssetBase& asset) override;

  private:
    struct Frame {
        const Json* node;
        std::string pointer;
        bool record = false;
        std::vector<std::string> asked;  // field names the record's Reflect asked for
    };
    Frame& Top() { return frames_.back(); }
    const Json& Node() { return *frames_.back().node; }
    [[noreturn]] void Fail(const std::string& what);
    [[noreturn]] void Fail(const std::string& pointer, const std::string& what);
    [[noreturn]] void Expected(const std::string& what);
    void CheckUnknownKeys(const std::string& owner);
    double Number(const Json& n, const std::string& pointer);

    JsonReadContext& context_;
    std::vector<Frame> frames_;
};

}  // namespace Engine
