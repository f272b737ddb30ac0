#pragma once
// GameObject: a named node of the scene tree with an engine tag, an active flag, a Transform and
// components. Objects are owned by their Scene; the Transform tree gives the hierarchy.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/InternedString.h"
#include "platform/core/Transform.h"

namespace Engine {

class Scene;

class GameObject : public Object {
  public:
    explicit GameObject(std::string_view name);
    // Named by a text already interned (a prefab copy takes its template's names as they are).
    explicit GameObject(const std::string* internedName);
    ~GameObject() override;

    const std::string& name() const { return *name_; }
    void SetName(std::string_view n) { name_ = &Intern(n); }
    const std::string& tag() const { return tag_; }
    void SetTag(std::string t) {
        if (t == tag_) return;
        tag_ = std::move(t);
        PlaceChanged();
    }
    bool CompareTag(const std::string& t) const { return tag_ == t; }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const {
        if (activeVersion_ != activityVersion_) CacheActive();
        return activeCached_;
    }
    void SetActive(bool active);

    Transform& transform() const { return *transform_; }
    Scene* scene() const { return scene_; }

    template <class T>
    T* AddComponent() {
        auto c = std::make_unique<T>();
        T* raw = c.get();
        Attach(std::move(c));
        return raw;
    }
    Component* AddComponent(std::unique_ptr<Component> c) { return Attach(std::move(c)); }
    // Engine side, for a tree under construction (a prefab copy): attaches without telling the
    // World's services yet; the builder announces the component once its fields are in, so that
    // they see it once and whole.
    Component* AttachUnannounced(std::unique_ptr<Component> c);
    static void Announce(Component& c);

    template <class T>
    T* GetComponent() const {
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->IsDestroyRequested()) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        return out;
    }
    // Self first, then descendants depth first. Inactive objects are skipped unless asked for.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        return FirstInChildren<T>(*this, includeInactive);
    }
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        CollectInChildren<T>(*this, includeInactive, out);
        return out;
    }
    template <class T>
    T* GetComponentInParent() const {
        for (Transform* t = transform_; t; t = t->parent())
            if (auto* c = t->gameObject().GetComponent<T>()) return c;
        return nullptr;
    }
    const PooledVector<std::unique_ptr<Component>>& Components() const { return components_; }

    // First active object with this name in any loaded scene.
    static GameObject* Find(const std::string& name);
    // Path of names from the scene root, "a/b/c".
    std::string Path() const;

    // Engine side.
    // Every change to the tree, to an object's activity or a component's enabling or awakening.
    static void StructureChanged() {
        if (quietLive_ == 0) ++liveVersion_;
    }
    // Changes when the live part of the trees (awoken components of active objects, in tree order) may
    // have gained or moved something. Removals alone leave it: what is gone has a dead life record, so a
    // list that checks them stays true without being collected again.
    static std::uint64_t LiveVersion() { return liveVersion_; }
    // An object's activity or its place in the tree changed: the cached activeInHierarchy answers go.
    // `mayDim` false: nothing that was active and enabled can have stopped being so (an activation).
    static void ActivityChanged(bool mayDim = true) {
        ++activityVersion_;
        ++stateVersion_;
        dimVersion_ += mayDim;
        StructureChanged();
    }
    // A component was enabled or disabled (`mayDim` false: enabled, or a new object linked).
    static void EnablingChanged(bool mayDim = true) {
        ++stateVersion_;
        dimVersion_ += mayDim;
        StructureChanged();
    }
    // Changes with every change of an object's activity or a component's enabling, quiet or not.
    static std::uint64_t StateVersion() { return stateVersion_; }
    // Changes with every change that may have left something that was active and enabled otherwise:
    // a list of behaviours found active and enabled stays so while it stands (objects made and
    // activated, components enabled, leave it).
    static std::uint64_t DimVersion() { return dimVersion_; }
    // An object already in a tree moved (a new parent, another sibling index, a root put at a given
    // place): the tree order of what lives below it may have changed. New objects and removals leave
    // it alone, as they move nothing that was there.
    static void OrderChanged() { ++orderVersion_; }
    static std::uint64_t OrderVersion() { return orderVersion_; }
    // Moves when an object's tag changes, an object moves to another scene or a World's list of scenes
    // (or the current World) changes: an answer found by tag among the scenes is kept with this number.
    static void PlaceChanged() { ++placeVersion_; }
    static std::uint64_t PlaceVersion() { return placeVersion_; }
    static bool Quiet() { return quietLive_ > 0; }
    // While one lives, changes of the trees leave LiveVersion alone: a tree under construction (nothing
    // in it is awoken), or the release of a destroyed one.
    struct QuietLive {
        QuietLive() { ++quietLive_; }
        ~QuietLive() { --quietLive_; }
        QuietLive(const QuietLive&) = delete;
        QuietLive& operator=(const QuietLive&) = delete;
    };
    void SetScene(Scene* s);
    void BeginConstruction() { constructing_ = true; }
    // Ends construction of a freshly built tree and delivers Awake/OnEnable if it is active.
    void EndConstruction();
    bool IsConstructing() const;
    void DeliverActivation();    // Awake + OnEnable down the active part of the tree
    void DeliverDeactivation();  // OnDisable down the tree
    void DeliverDestroy();       // OnDisable/OnDestroy for every component of the subtree
    void RemoveComponent(Component* c);

  private:
    template <class T>
    static void CollectInChildren(const GameObject& go, bool includeInactive, std::vector<T*>& out) {
        if (!includeInactive && !go.activeInHierarchy()) return;
        for (auto& c : go.components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->IsDestroyRequested()) out.push_back(t);
        for (Transform* child : go.transform_->Children())
            CollectInChildren<T>(child->gameObject(), includeInactive, out);
    }
    // The first that CollectInChildren would collect, without a list.
    template <class T>
    static T* FirstInChildren(const GameObject& go, bool includeInactive) {
        if (!includeInactive && !go.activeInHierarchy()) return nullptr;
        for (auto& c : go.components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->IsDestroyRequested()) return t;
        for (Transform* child : go.transform_->Children())
            if (T* t = FirstInChildren<T>(child->gameObject(), includeInactive)) return t;
        return nullptr;
    }
    Component* Attach(std::unique_ptr<Component> c);
    // The Scene's side of the tree: a new object becomes the last child of `parent`; a destroyed one
    // leaves its parent's children without becoming a root on its way out.
    void LinkUnder(Transform& parent);
    void Unlink();
    // The cached activeInHierarchy answers of this tree go (0 is no version's number).
    void ForgetActiveBelow();
    void CacheActive() const;
    // Whether a component of the subtree has had OnEnable without OnDisable.
    bool AnyEnableDelivered() const;
    // What the counters read just before a deactivation of a whole tree.
    struct Calm {
        std::uint64_t enables;
        std::uint64_t state;
    };
    void DeliverDestroy(const Calm* above);
    void ActivateTree();

    static std::uint64_t liveVersion_;
    static std::uint64_t activityVersion_;
    static std::uint64_t stateVersion_;
    static std::uint64_t dimVersion_;
    static std::uint64_t orderVersion_;
    static std::uint64_t placeVersion_;
    static int quietLive_;

    const std::string* name_;  // shared: every copy of a prefab has the same names
    std::string tag_;
    friend class Scene;
    bool activeSelf_ = true;
    bool constructing_ = false;
    mutable bool activeCached_ = true;
    mutable std::uint64_t activeVersion_ = 0;
    Scene* scene_ = nullptr;
    std::size_t sceneSlot_ = 0;  // its place in its Scene's list of objects
    Transform* transform_ = nullptr;
    PooledVector<std::unique_ptr<Component>> components_;
};

template <class T>
T* Component::GetComponent() const {
    return gameObject().GetComponent<T>();
}

}  // namespace Engine
