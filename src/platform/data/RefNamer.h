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
    RefNamer() = default;
    explicit RefNamer(std::string typeName) { label_ = std::move(typeName); }

    // Labels the Ref fields of one component; a namer is reused from component to component, so
    // that its buffers are made once.
    void Name(Component& component);

    bool Enter(const char* name) override;
    void Leave() override { Pop(); }
    std::size_t BeginList(std::size_t currentSize) override { return currentSize; }
    void EnterIndex(std::size_t index) override;
    void LeaveIndex() override { Pop(); }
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
    // "TypeName." and the path so far.
    std::string_view Label() const { return label_; }
    void Pop() {
        label_.resize(marks_.back());
        marks_.pop_back();
    }

    std::string label_;               // the type's name, then each entered field appended
    std::vector<std::size_t> marks_;  // the label's length before each entered field
};

// Runs the naming pass over one component's fields.
void NameRefs(Component& component);

// Names the Ref fields of every component attached in its World, whoever built the component.
class RefNaming final : public System {
  public:
    void ComponentAttached(Component& c) override { NameRefs(c); }
};

}  // namespace Engine
