/*
 * Works out local and world poses on demand and remembers the world values until something moves.
 * World getters fill them through the parent chain and set bits in fresh_; a pose change clears
 * those bits down the subtree, moves worldVersion_ and raises the linked PoseWatch flags. Rect
 * objects derive local x and y from their anchors and the parent's rect. Reparenting and
 * reordering also tell the behaviour list before and after the tree changes.
 */
#include "platform/core/Transform.h"

#include <algorithm>

#include "platform/core/BehaviourList.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"

namespace Engine {

void PoseWatch::Start(Transform& t) {
    if (watched_ == &t) return;
    Stop();
    watched_ = &t;
    next_ = t.watches_;
    t.watches_ = this;
}

void PoseWatch::Stop() {
    if (!watched_) return;
    // Walks the links rather than the nodes, so taking out the first watch also updates the
    // transform's head pointer.
    for (PoseWatch** w = &watched_->watches_; *w; w = &(*w)->next_)
        if (*w == this) {
            *w = next_;
            break;
        }
    watched_ = nullptr;
    next_ = nullptr;
}

Transform::~Transform() {
    // A watch may outlive the transform (components go after it): it then watches nothing.
    while (watches_) {
        PoseWatch* w = watches_;
        watches_ = w->next_;
        // Without this the watch's own Stop, which its destructor calls, would walk the list of a
        // freed transform.
        w->watched_ = nullptr;
        w->next_ = nullptr;
    }
}

// The scene loader sets transforms from the object's own keys, so no component fields here.
void Transform::Reflect(FieldVisitor&) {}

// Write through the reference before anything reads a world value: the pose is marked stale here,
// not at the write, so a getter called in between would remember the old pose.
RectData& Transform::Rect() {
    if (!rect_) throw SceneFault("'" + gameObject().name() + "' has no RectTransform");
    PoseChanged();  // the caller may change it
    return *rect_;
}

const RectData& Transform::Rect() const {
    if (!rect_) throw SceneFault("'" + gameObject().name() + "' has no RectTransform");
    return *rect_;
}

// Anchors take a share of the parent's size and sizeDelta adds to it. In a 200x100 parent, anchors
// (0, 0.5) to (1, 0.5), sizeDelta (-20, 30) and a centred pivot give {-90, -15, 180, 30}. A parent
// without a rect counts as size zero.
Engine::Rect Transform::LocalRect() const {
    if (!rect_) return {0, 0, 0, 0};
    Vector2 parentSize{0, 0};
    if (parent_ && parent_->rect_) {
        const auto pr = parent_->LocalRect();
        parentSize = {pr.width, pr.height};
    }
    const Vector2 size = Vector2::Scale(parentSize, rect_->anchorMax - rect_->anchorMin) + rect_->sizeDelta;
    return {-rect_->pivot.x * size.x, -rect_->pivot.y * size.y, size.x, size.y};
}

Vector2 Transform::ParentAnchorPoint() const {
    if (!rect_ || !parent_ || !parent_->rect_) return {0, 0};
    const auto pr = parent_->LocalRect();
    // The pivot picks the point between the two anchors: anchors 0 and 1 with pivot 0.25 give 0.25
    // of the parent's width.
    const Vector2 a = rect_->anchorMin + Vector2::Scale(rect_->anchorMax - rect_->anchorMin, rect_->pivot);
    return {pr.x + pr.width * a.x, pr.y + pr.height * a.y};
}

Vector3 Transform::localPosition() const {
    if (rect_) {
        const Vector2 p = ParentAnchorPoint() + rect_->anchoredPosition;
        return {p.x, p.y, position_.z};
    }
    return position_;
}

void Transform::SetLocalPosition(Vector3 p) {
    if (rect_) {
        const Vector2 anchored = Vector2{p.x, p.y} - ParentAnchorPoint();
        if (Same(anchored, rect_->anchoredPosition) && Same(p.z, position_.z)) return;
        PoseChanged();
        rect_->anchoredPosition = anchored;
        position_.z = p.z;
    } else {
        if (Same(p, position_)) return;
        PoseChanged();
        position_ = p;
    }
}

Affine2D Transform::LocalMatrix() const {
    const Vector3 p = localPosition();
    return Affine2D::Trs({p.x, p.y}, TurnOf(rotation_), {scale_.x, scale_.y});
}

void Transform::MarkStale() {
    // A stale transform's subtree is stale already, so the walk ends there.
    fresh_ = 0;
    // Several changes with no read between them move this once, since PoseChanged comes here only
    // while something is fresh.
    ++worldVersion_;
    for (PoseWatch* w = watches_; w; w = w->next_)
        w->stale = true;
    for (Transform* c : children_)
        if (c->fresh_) c->MarkStale();
}

Affine2D Transform::LocalToWorld() const {
    if (fresh_ & kMatrix) return world_;
    // The recursion freshens every ancestor first, which is what lets MarkStale stop at a stale
    // child.
    world_ = parent_ ? parent_->LocalToWorld() * LocalMatrix() : LocalMatrix();
    fresh_ = kMatrix;
    return world_;
}

Vector3 Transform::position() const {
    if (!(fresh_ & kPosition)) {
        worldPosition_ = LocalToWorld().Apply({0, 0});
        fresh_ |= kPosition;
    }
    if (!(fresh_ & kZ)) {
        // Summed from this object up, as always: a different order would round differently. (The
        // local z is position_.z for rect objects too.)
        float z = 0;
        for (const Transform* t = this; t; t = t->parent_)
            z += t->position_.z;
        worldZ_ = z;
        fresh_ |= kZ;
    }
    return {worldPosition_.x, worldPosition_.y, worldZ_};
}

void Transform::SetPosition(Vector3 p) {
    if (!parent_) {
        SetLocalPosition(p);
        return;
    }
    const Transform& pt = *parent_;
    pt.LocalToWorld();
    if (!(pt.fresh_ & kInverse)) {
        pt.worldInverse_ = pt.world_.Inverse();
        pt.fresh_ |= kInverse;
    }
    const Vector2 local = pt.worldInverse_.Apply({p.x, p.y});
    // World z is a plain sum, so it is undone by subtraction: 5 under a parent at 2 is stored as
    // 3.
    SetLocalPosition({local.x, local.y, p.z - pt.position().z});
}

float Transform::eulerZ() const {
    if (fresh_ & kEuler) return worldEuler_;
    // The sum is not wrapped: 350 under a parent at 20 gives 370.
    float r = 0;
    for (const Transform* t = this; t; t = t->parent_)
        r += t->rotation_;
    LocalToWorld();  // the other world values are kept only beside a fresh matrix
    worldEuler_ = r;
    fresh_ |= kEuler;
    return r;
}

// Multiplies the scales axis by axis and ignores the turns between them; nothing is remembered, so
// each call walks to the root.
Vector3 Transform::lossyScale() const {
    Vector3 s{1, 1, 1};
    for (const Transform* t = this; t; t = t->parent_)
        s = Vector3::Scale(s, t->scale_);
    return s;
}

Vector2 Transform::up() const {
    const Vector2 u = LocalToWorld().ApplyVector({0, 1});
    const float m = u.Magnitude();
    return m > 0 ? u / m : Vector2{0, 1};
}

// A transform counts as its own child here, so SetParent also refuses to put an object under
// itself.
bool Transform::IsChildOf(const Transform* ancestor) const {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == ancestor) return true;
    return false;
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    if (parent == parent_) return;
    if (parent && parent->IsChildOf(this))
        throw SceneFault("cannot parent '" + gameObject().name() + "' under its own child");
    // Read only when kept: objects made from prefabs and objects destroyed are moved without.
    Vector3 worldPos, worldScale;
    float worldRot = 0;
    if (worldPositionStays) {
        worldPos = position();
        worldRot = eulerZ();
        worldScale = lossyScale();
    }

    GameObject& go = gameObject();
    BehaviourList::Leaving(go);
    GameObject::ActivityChanged();
    GameObject::OrderChanged();
    Scene* oldScene = go.scene();
    Scene* newScene = parent ? parent->gameObject().scene() : oldScene;
    if (parent_) {
        auto& siblings = parent_->children_;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    } else if (oldScene) {
        oldScene->RemoveRoot(&go);
    }
    // Release collects the whole subtree through the child links, so the descendants change owner
    // along with this object.
    if (oldScene != newScene && oldScene && newScene) newScene->Adopt(oldScene->Release(&go));
    parent_ = parent;
    if (parent_)
        parent_->children_.push_back(this);
    else if (newScene)
        newScene->AddRoot(&go);
    PoseChanged();

    if (worldPositionStays) {
        const float parentRot = parent_ ? parent_->eulerZ() : 0;
        const Vector3 ps = parent_ ? parent_->lossyScale() : Vector3{1, 1, 1};
        // Rotation and scale are written without another PoseChanged: nothing has read this
        // object's world values since the call above, so none are remembered. A world turn of 90
        // under a parent at 30 becomes 60.
        rotation_ = worldRot - parentRot;
        // An axis the new parent scales by zero gets 0 instead of a division by zero.
        scale_ = {ps.x != 0 ? worldScale.x / ps.x : 0, ps.y != 0 ? worldScale.y / ps.y : 0,
                  ps.z != 0 ? worldScale.z / ps.z : 0};
        SetPosition(worldPos);
    }
    BehaviourList::Changed(go, true);
}

Transform* Transform::Find(const std::string& path) const {
    const auto slash = path.find('/');
    const std::string head = path.substr(0, slash);
    for (Transform* c : children_) {
        if (c->gameObject().name() != head) continue;
        if (slash == std::string::npos) return c;
        // A failed descent goes on to the next sibling of the same name, so "a/b" is found even if
        // only the second "a" has a "b".
        if (Transform* deeper = c->Find(path.substr(slash + 1))) return deeper;
    }
    return nullptr;
}

// Gives 0 for every root, whatever its place in the scene's root list.
int Transform::GetSiblingIndex() const {
    if (!parent_) return 0;
    const auto& s = parent_->children_;
    return static_cast<int>(std::find(s.begin(), s.end(), this) - s.begin());
}

void Transform::SetSiblingIndex(int index) {
    if (!parent_) return;
    GameObject::StructureChanged();
    GameObject::OrderChanged();
    BehaviourList::Leaving(gameObject());
    auto& s = parent_->children_;
    s.erase(std::remove(s.begin(), s.end(), this), s.end());
    // Clamped after the removal, so the index counts the other siblings: moving A to 1 in A, B, C
    // gives B, A, C, and a too large index means last.
    index = std::clamp(index, 0, static_cast<int>(s.size()));
    s.insert(s.begin() + index, this);
    BehaviourList::Changed(gameObject(), true);
}

}  // namespace Engine
