/*
 * Builds a prefab once in a private scene, then makes copies of it without going back to the JSON.
 * The constructor turns the build's log into objects, parts and ordered steps, and runs each
 * component's Reflect with LeafRecorder to note where its values live. Clone replays the steps,
 * then runs Reflect on each new component with FieldCopier, which takes those leaves in the
 * recorded order. Both passes must therefore visit the same fields in the same order. References
 * into the template are led to the copy by object index, through made_.
 */
#include "platform/data/PrefabTemplate.h"

#include "platform/core/AnimationCurve.h"
#include "platform/core/GameObject.h"
#include "platform/data/Asset.h"
#include "platform/data/EventList.h"
#include "platform/data/FieldVisitor.h"
#include "platform/data/Prefab.h"
#include "platform/data/PrefabAsset.h"
#include "platform/data/TreeBuilder.h"

namespace Engine {

using Leaf = PrefabTemplate::Leaf;

namespace {
// The object a Ref's target is or belongs to (null for none).
const GameObject* OwnerOf(const Object* target) {
    // A target that is not a GameObject is cast to Component unchecked, so a Ref may point at
    // nothing but these two kinds.
    const GameObject* go = dynamic_cast<const GameObject*>(target);
    if (!go && target) go = &static_cast<const Component*>(target)->gameObject();
    return go;
}
}  // namespace

// Notes where each field of the template's component lives (it is only read).
class LeafRecorder : public ValueVisitor {
  public:
    LeafRecorder(const PrefabTemplate& t, std::vector<Leaf>& out) : t_(t), out_(out) {}
    std::size_t BeginList(std::size_t currentSize) override {
        // The size takes a leaf of its own ahead of the items: a list of 3 floats records 4
        // leaves, the size and then three addresses.
        out_.push_back({nullptr, currentSize});
        return currentSize;
    }
    bool IsReading() const override { return false; }
    void Visit(float& v) override { Note(&v); }
    void Visit(int& v) override { Note(&v); }
    void Visit(bool& v) override { Note(&v); }
    void Visit(std::string& v) override { Note(&v); }
    void Visit(Vector2& v) override { Note(&v); }
    void Visit(Vector3& v) override { Note(&v); }
    void Visit(Color& v) override { Note(&v); }
    void Visit(AnimationCurve& v) override { Note(&v); }
    void Visit(EventList& v) override { Note(&v); }
    void VisitEnum(int& value, std::span<const char* const>) override {
        // Kept by value, so FieldCopier reads number here and not from. A negative value survives
        // the trip: -1 becomes the largest size_t and turns back into -1 when cast to int.
        out_.push_back({nullptr, static_cast<std::size_t>(value)});
    }
    void VisitRef(RefBase& ref, const RefBinder&) override {
        // The template never changes: where a Ref into it points is found once, here.
        const int i = t_.IndexOf(OwnerOf(ref.RawObject()));
        // Shifted by one so that 0 can stand for "no index": object 2 is stored as 3. The address
        // is kept too, because the copier reads the label, and a target outside the template,
        // through it.
        out_.push_back({&ref, i < 0 ? 0 : static_cast<std::size_t>(i) + 1});
    }
    void VisitPrefab(PrefabBase& prefab) override { Note(&prefab); }
    void VisitAsset(AssetBase& asset) override { Note(&asset); }

  private:
    void Note(const void* at) { out_.push_back({at, 0}); }
    const PrefabTemplate& t_;
    std::vector<Leaf>& out_;
};

// Sets each field of a copy's component from the template's, references moved to the copy's objects.
class FieldCopier : public ValueVisitor {
  public:
    FieldCopier(const PrefabTemplate& t, const std::vector<Leaf>& leaves) : t_(t), leaves_(leaves) {}
    // Answers with the template's list size, so that the item visits that follow match the item
    // leaves.
    std::size_t BeginList(std::size_t) override { return Next().number; }
    bool IsReading() const override { return true; }
    void Visit(float& v) override { Copy(v); }
    void Visit(int& v) override { Copy(v); }
    void Visit(bool& v) override { Copy(v); }
    void Visit(std::string& v) override { Copy(v); }
    void Visit(Vector2& v) override { Copy(v); }
    void Visit(Vector3& v) override { Copy(v); }
    void Visit(Color& v) override { Copy(v); }
    void Visit(AnimationCurve& v) override { Copy(v); }
    void Visit(EventList& v) override {
        const auto& from = *static_cast<const EventList*>(Next().from);
        // Entries the new component already holds are dropped first, so the copy ends up with the
        // template's entries alone.
        v.ClearEntries();
        for (const EventList::Entry& e : from.Entries()) {
            EventList::Entry entry;  // made as the file's reader makes it
            entry.targetPath = e.targetPath;
            entry.componentType = e.componentType;
            entry.method = e.method;
            entry.argument = e.argument;
            v.Entries().push_back(std::move(entry));
        }
        // Targets are set once the vector has stopped growing. One inside the template is led to
        // the copy's own component; one outside stays as it is.
        for (std::size_t i = 0; i < from.Entries().size(); ++i) {
            const RefBase& target = from.Entries()[i].target;
            v.Entries()[i].target = Moved(static_cast<Component*>(target.RawObject()));
            v.Entries()[i].target.SetLabel(target.Label());
        }
    }
    void VisitEnum(int& value, std::span<const char* const>) override {
        value = static_cast<int>(Next().number);
    }
    void VisitRef(RefBase& ref, const RefBinder& binder) override {
        const Leaf& leaf = Next();
        const RefBase& from = *static_cast<const RefBase*>(leaf.from);
        // A number of 3 means made_[2], found without a lookup. Otherwise the target is null or
        // outside the template and is read from the template's field now.
        if (leaf.number > 0) {
            binder.bind(ref, t_.made_[leaf.number - 1]);
        } else {
            const GameObject* go = OwnerOf(from.RawObject());
            binder.bind(ref, go ? Moved(go) : nullptr);
        }
        ref.SetLabel(from.Label());  // the template's fields were named as it was built
    }
    void VisitPrefab(PrefabBase& prefab) override {
        prefab.Set(static_cast<const PrefabBase*>(Next().from)->asset());
    }
    void VisitAsset(AssetBase& asset) override {
        asset.CopyFrom(*static_cast<const AssetBase*>(Next().from));
    }

  private:
    // Leaves carry no type, so the casts in the Visit methods rest on the visiting order alone.
    // Asking for more leaves than were recorded throws instead of reading past the end.
    const Leaf& Next() {
        if (at_ >= leaves_.size()) throw SceneFault("a prefab copy's fields differ from its template's");
        return leaves_[at_++];
    }
    template <class T>
    void Copy(T& v) {
        v = *static_cast<const T*>(Next().from);
    }
    GameObject* Moved(const GameObject* go) const {
        const int i = t_.IndexOf(go);
        // An object outside the template is not duplicated: the copy refers to the same one.
        return i < 0 ? const_cast<GameObject*>(go) : t_.made_[static_cast<std::size_t>(i)];
    }
    // The copy's component at the same place as the template's `c` (null stays null).
    Component* Moved(Component* c) const {
        if (!c) return nullptr;
        const GameObject& owner = c->gameObject();
        const int i = t_.IndexOf(&owner);
        if (i < 0) return c;
        const auto& from = owner.Components();
        const auto& to = t_.made_[static_cast<std::size_t>(i)]->Components();
        // Matched by position: the template's component 2 gives the copy's component 2. This holds
        // because Clone attaches components in the order in which the template received them.
        for (std::size_t k = 0; k < from.size() && k < to.size(); ++k)
            if (from[k].get() == c) return to[k].get();
        return nullptr;  // the template's component is gone: so is the copy's
    }

    const PrefabTemplate& t_;
    const std::vector<Leaf>& leaves_;
    std::size_t at_ = 0;
};

PrefabTemplate::PrefabTemplate(AssetDatabase& assets, const PrefabAsset& prefab)
    : scene_("(prefab template " + prefab.path + ")", -1) {
    // The build logs what it makes here, in order. The loop below counts on a parent coming before
    // its children and an object before its components, since IndexOf knows only the objects
    // already entered.
    std::vector<BuiltPart> made;
    BuildSession session{assets, {}};
    session.made = &made;
    BuildPrefab(session, prefab, scene_, nullptr, true);
    for (const BuiltPart& m : made) {
        if (!m.component) {
            const Transform* parent = m.object->transform().parent();
            const int p = parent ? IndexOf(&parent->gameObject()) : -1;
            // size() is the new object's index until the push_back below. The root gets index 0
            // and parent -1, and its first child gets 1 and parent 0.
            index_[m.object] = static_cast<int>(objects_.size());
            steps_.push_back({static_cast<int>(objects_.size()), -1});
            objects_.push_back({m.object, p});
        } else {
            const ComponentRegistry::Entry* type =
                ComponentRegistry::Instance().Find(m.component->TypeName());
            if (!type) throw SceneFault("prefab '" + prefab.path + "': a component type is not registered");
            const auto& list = m.object->Components();
            std::size_t slot = 0;
            // Relies on the logged component still being in its object's list.
            while (list[slot].get() != m.component)
                ++slot;
            steps_.push_back({-1, static_cast<int>(parts_.size())});
            parts_.push_back({m.component, IndexOf(m.object), slot, type, {}});
        }
    }
    // Waits until index_ covers every object, so that a Ref to an object logged after its owner is
    // still stored as an index. The leaves hold addresses inside the template's components, so
    // those fields must stay in place as long as the template is used.
    for (Part& p : parts_) {
        LeafRecorder recorder(*this, p.leaves);
        p.component->Reflect(recorder);
    }
}

PrefabTemplate::~PrefabTemplate() = default;

int PrefabTemplate::IndexOf(const GameObject* go) const {
    const auto it = index_.find(go);
    return it == index_.end() ? -1 : it->second;
}

GameObject* PrefabTemplate::Clone(Scene& scene, Transform* parent) const {
    // Nothing of the copy is awoken until its construction ends: the live part of the trees stays.
    GameObject::QuietLive quiet;
    // Runs parallel to objects_: entry i is the copy of objects_[i]. Being a member it can be
    // reached by FieldCopier, but it also means that two Clone calls on one template must not
    // overlap.
    made_.assign(objects_.size(), nullptr);
    // The copy goes where its parent is (Instantiate gives the parent's scene anyway).
    Scene& into = parent && parent->gameObject().scene() ? *parent->gameObject().scene() : scene;
    for (const Step& s : steps_) {
        if (s.object >= 0) {
            const Object& o = objects_[static_cast<std::size_t>(s.object)];
            Transform* under =
                o.parent < 0 ? parent : &made_[static_cast<std::size_t>(o.parent)]->transform();
            GameObject* go = into.CreateObject(o.go->name(), under);  // the name is interned already
            made_[static_cast<std::size_t>(s.object)] = go;
            // Only the root is put under construction, and it is returned that way: Instantiate
            // ends the construction after checking the root's type.
            if (o.parent < 0) go->BeginConstruction();
            go->SetTag(o.go->tag());
            go->SetActive(o.go->activeSelf());
            go->transform().CopyLocalFrom(o.go->transform());
        } else {
            const Part& p = parts_[static_cast<std::size_t>(s.part)];
            std::unique_ptr<Component> c = p.type->Create();
            c->SetEnabled(p.component->Enabled());
            // The component's fields are not copied yet, so the World's services are not told of
            // it here; Announce does that in the loop below.
            made_[static_cast<std::size_t>(p.object)]->AttachUnannounced(std::move(c));
        }
    }
    // Fields once every object of the copy exists (references point into it), labels of its Refs
    // with them; the World's services see each component then, whole.
    for (const Part& p : parts_) {
        Component* copy = made_[static_cast<std::size_t>(p.object)]->Components()[p.slot].get();
        FieldCopier copier(*this, p.leaves);
        copy->Reflect(copier);
        // Makes RefNaming skip this component, whose labels FieldCopier has just set. The flag
        // covers this one announcement only.
        copy->labelsCopied_ = true;
        GameObject::Announce(*copy);
        copy->labelsCopied_ = false;
    }
    // The root was logged first, so it is entry 0. Clearing made_ leaves no pointers to the copy
    // behind in the template.
    GameObject* root = made_.front();
    made_.clear();
    return root;
}

}  // namespace Engine
