#include "platform/core/GameObject.h"

#include <algorithm>
#include <functional>

#include "platform/core/BehaviourList.h"
#include "platform/core/Scene.h"
#include "platform/core/StaticReset.h"
#include "platform/core/World.h"

namespace Engine {

std::uint64_t GameObject::liveVersion_ = 1;
std::uint64_t GameObject::activityVersion_ = 1;
std::uint64_t GameObject::stateVersion_ = 1;
std::uint64_t GameObject::dimVersion_ = 1;
std::uint64_t GameObject::orderVersion_ = 1;  // only ever counts up: nothing to reset
std::uint64_t GameObject::placeVersion_ = 1;  // likewise
int GameObject::quietLive_ = 0;
// Never back to an earlier value: a list collected before the reset must not look current after it.
static StaticReset resetVersions{ResetScope::Process, [] { GameObject::ActivityChanged(); }};

GameObject::GameObject(std::string_view name) : GameObject(&Intern(name)) {}

GameObject::GameObject(const std::string* internedName) : name_(internedName) {
    auto t = std::make_unique<Transform>();
    transform_ = t.get();
    t->owner_ = this;
    t->awoken_ = true;
    components_.push_back(std::move(t));
}

GameObject::~GameObject() = default;

void GameObject::CacheActive() const {
    // Through the parent's own cache, so that siblings asked after a change walk up only once.
    const Transform* parent = transform_->parent();
    activeCached_ = activeSelf_ && (!parent || parent->gameObject().activeInHierarchy());
    activeVersion_ = activityVersion_;
}

bool GameObject::IsConstructing() const {
    for (const Transform* t = transform_; t; t = t->parent())
        if (t->gameObject().constructing_) return true;
    return false;
}

void GameObject::SetActive(bool active) {
    if (active == activeSelf_) return;
    const bool was = activeInHierarchy();
    activeSelf_ = active;
    // A tree under construction (a prefab copy being made) holds nothing listed that could dim.
    ActivityChanged(!active && !IsConstructing());
    const bool now = activeInHierarchy();
    // What goes inactive leaves the behaviour list now; what wakes joins it once awoken.
    if (was != now && (!now || IsConstructing())) BehaviourList::Changed(*this, true);
    if (IsConstructing()) return;
    if (!was && now)
        DeliverActivation();
    else if (was && !now)
        DeliverDeactivation();
}

void GameObject::SetScene(Scene* s) {
    scene_ = s;
    for (Transform* c : transform_->Children())
        c->gameObject().SetScene(s);
}

void GameObject::LinkUnder(Transform& parent) {
    // What SetParent does for an object that has no parent, no children and nothing listed yet; only
    // its own activeInHierarchy can change, so the cached answers of every other object stay (a copy
    // made every frame must not send the whole scene up its parents again).
    activeVersion_ = 0;
    EnablingChanged(false);  // nothing of it is listed anywhere yet
    transform_->parent_ = &parent;
    parent.children_.push_back(transform_);
    transform_->PoseChanged();
}

void GameObject::Unlink() {
    Transform* parent = transform_->parent_;
    if (!parent) return;
    // Only the answers of its own tree change.
    ForgetActiveBelow();
    EnablingChanged();
    auto& siblings = parent->children_;
    if (const auto it = std::find(siblings.begin(), siblings.end(), transform_); it != siblings.end())
        siblings.erase(it);
    transform_->parent_ = nullptr;
    transform_->PoseChanged();
}

void GameObject::ForgetActiveBelow() {
    activeVersion_ = 0;
    for (Transform* c : transform_->Children())
        c->gameObject().ForgetActiveBelow();
}

void GameObject::EndConstruction() {
    constructing_ = false;
    StructureChanged();
    if (!IsConstructing() && activeInHierarchy()) DeliverActivation();
}

Component* GameObject::Attach(std::unique_ptr<Component> c) {
    Component* raw = c.get();
    raw->owner_ = this;
    // The World's services see it first (the naming pass labels its Ref fields, so that a null
    // dereference names the field, whoever built the component).
    Announce(*raw);
    components_.push_back(std::move(c));
    StructureChanged();
    if (!IsConstructing() && activeInHierarchy()) {
        const auto life = LifeRecord();
        raw->awoken_ = true;
        raw->Awake();
        if (raw->Enabled() && !raw->enableCalled_ && activeInHierarchy()) {
            raw->DeliverEnable();
        }
        if (life->object) BehaviourList::Changed(*this, false);
    }
    return raw;
}

Component* GameObject::AttachUnannounced(std::unique_ptr<Component> c) {
    Component* raw = c.get();
    raw->owner_ = this;
    components_.push_back(std::move(c));
    StructureChanged();
    return raw;
}

void GameObject::Announce(Component& c) {
    if (World::HasCurrent()) World::Current().ComponentAttached(c);
}

void GameObject::DeliverActivation() {
    const auto life = LifeRecord();
    ActivateTree();
    // Once, for the whole tree, when its components are awake.
    if (life->object) BehaviourList::Changed(*this, true);
}

void GameObject::ActivateTree() {
    if (!activeInHierarchy()) return;
    StructureChanged();  // components wake
    const auto life = LifeRecord();
    // Awake may add components: walk by index, and stop if the object is destroyed or deactivated.
    for (std::size_t i = 0; i < components_.size(); ++i) {
        Component* c = components_[i].get();
        const auto cl = c->LifeRecord();
        if (!c->awoken_) {
            c->awoken_ = true;
            c->Awake();
        }
        if (!life->object || !activeInHierarchy()) return;
        if (cl->object && c->Enabled() && !c->enableCalled_) {
            c->DeliverEnable();
        }
        if (!life->object || !activeInHierarchy()) return;
    }
    const auto children = transform_->Children();
    for (Transform* child : children) {
        const auto cl = child->LifeRecord();
        if (cl->object) child->gameObject().ActivateTree();
    }
}

bool GameObject::AnyEnableDelivered() const {
    for (const auto& c : components_)
        if (c->enableCalled_) return true;
    for (const Transform* child : transform_->Children())
        if (child->gameObject().AnyEnableDelivered()) return true;
    return false;
}

void GameObject::DeliverDeactivation() {
    // Nothing to tell (a destroyed tree is told once, then each of its subtrees asks again): no walk
    // with copies of the children.
    if (!AnyEnableDelivered()) return;
    for (auto& c : components_) {
        if (c->enableCalled_) {
            c->enableCalled_ = false;
            c->OnDisable();
        }
    }
    const auto children = transform_->Children();
    for (Transform* child : children)
        child->gameObject().DeliverDeactivation();
}

void GameObject::DeliverDestroy() {
    DeliverDestroy(nullptr);
}

void GameObject::DeliverDestroy(const Calm* above) {
    // A tree deactivated whole has nothing enabled left in it until some OnEnable is delivered or the
    // trees change (a move, an object made or destroyed, an activity or enabling): while neither
    // happened since the deactivation of a tree holding this one, the walk of this subtree for what
    // to disable would find nothing (a destroyed tree of depth d was walked d times over).
    const Calm now{Component::enablesDelivered, stateVersion_};
    const Calm* calm = above;
    if (!above || above->enables != now.enables || above->state != now.state) {
        DeliverDeactivation();
        calm = &now;
    }
    for (auto& c : components_) {
        c->LifeRecord()->destroyRequested = true;
        if (c->awoken_) {
            c->awoken_ = false;
            c->OnDestroy();
        }
    }
    LifeRecord()->destroyRequested = true;
    const auto children = transform_->Children();
    for (Transform* child : children)
        child->gameObject().DeliverDestroy(calm);
}

void GameObject::RemoveComponent(Component* c) {
    if (c == transform_) return;
    auto it = std::find_if(components_.begin(), components_.end(), [&](auto& p) { return p.get() == c; });
    if (it == components_.end()) return;
    if (c->enableCalled_) {
        c->enableCalled_ = false;
        c->OnDisable();
    }
    if (c->awoken_) {
        c->awoken_ = false;
        c->OnDestroy();
    }
    // OnDestroy may have changed the list.
    it = std::find_if(components_.begin(), components_.end(), [&](auto& p) { return p.get() == c; });
    if (it != components_.end()) components_.erase(it);
}

GameObject* GameObject::Find(const std::string& name) {
    std::function<GameObject*(GameObject&)> search = [&](GameObject& go) -> GameObject* {
        if (!go.activeSelf()) return nullptr;
        if (go.name() == name) return &go;
        for (Transform* c : go.transform().Children())
            if (GameObject* hit = search(c->gameObject())) return hit;
        return nullptr;
    };
    for (const auto& scene : World::Current().Scenes()) {
        if (!scene->isLoaded()) continue;
        for (GameObject* root : scene->Roots())
            if (GameObject* hit = search(*root)) return hit;
    }
    return nullptr;
}

std::string GameObject::Path() const {
    std::string p = *name_;
    for (const Transform* t = transform_->parent(); t; t = t->parent())
        p = t->gameObject().name() + "/" + p;
    return p;
}

}  // namespace Engine
