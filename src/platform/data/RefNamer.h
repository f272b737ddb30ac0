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
    explicit RefNamer(std::string typeName) : typeName_(std::move(typeName)) {}

    // Labels the Ref fields of one component; a namer is reused from component to component, so
    // that its buffers are made once.
    void Name(Component& component);

    // The path is kept as the fields entered; a label is written out only where a Ref is (most
    // fields of a component are not).
    bool Enter(const char* name) override {
        path_.push_back({name, 0});
        return true;
    }
    void Leave() override { path_.pop_back(); }
    std::size_t BeginList(std::size_t currentSize) override { return currentSize; }
    void EnterIndex(std::size_t index) override { path_.push_back({nullptr, index}); }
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
    struct Step {
        const char* field;  // null: a list item
        std::size_t index;
    };
    // "TypeName.field[2].field" for the path so far.
    std::string_view Label();
    void AppendIndex(std::size_t index);

    std::string typeName_;
    std::vector<Step> path_;
    std::string label_;  // written by Label
};

// Runs the naming pass over one component's fields.
void NameRefs(Component& component);

// Names the Ref fields of every component attached in its World, whoever built the component.
class RefNaming final : public System {
  public:
    void ComponentAttached(Component& c) override {
        if (!c.labelsCopied_) NameRefs(c);
    }
};

}  // namespace Engine
