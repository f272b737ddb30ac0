#pragma once
// RefNamer: labels every Ref field of a component "TypeName.field" (list items and record fields as
// "TypeName.list[2].field") so that dereferencing a null one names the field in the error.
#include <string>
#include <vector>

#include "platform/core/World.h"
#include "platform/data/FieldVisitor.h"

namespace Engine {

class RefNamer : public FieldVisitor {
  public:
    explicit RefNamer(std::string typeName) : typeName_(std::move(typeName)) {}

    bool Enter(const char* name) override;
    void Leave() override { path_.pop_back(); }
    std::size_t BeginList(std::size_t currentSize) override { return currentSize; }
    void EnterIndex(std::size_t index) override;
    void LeaveIndex() override { path_.pop_back(); }
    void EndList() override {}
    void BeginRecord() override {}
    void EndRecord() override {}
    bool IsReading() const override { return false; }

    void Visit(float&) override {}
    void Visit(int&) override {}
    void Visit(bool&) override {}
    void Visit(std::string&) override {}
    void Visit(Vector2&) override {}
    void Visit(Vector3&) override {}
    void Visit(Color&) override {}
    void Visit(AnimationCurve&) override {}
    void Visit(EventList& v) override;
    void VisitEnum(int&, std::span<const char* const>) override {}
    void VisitRef(RefBase& ref, const RefBinder&) override { ref.SetLabel(Label()); }
    void VisitPrefab(PrefabBase&) override {}
    void VisitAsset(AssetBase&) override {}

  private:
    std::string Label() const;

    std::string typeName_;
    std::vector<std::string> path_;
};

// Runs the naming pass over one component's fields.
void NameRefs(Component& component);

// Names the Ref fields of every component attached in its World, whoever built the component.
class RefNaming final : public System {
  public:
    void ComponentAttached(Component& c) override { NameRefs(c); }
};

}  // namespace Engine
