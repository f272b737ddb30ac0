#pragma once
// Transform: position, rotation about z (degrees), scale and the parent/child tree. UI objects carry
// RectTransform data as well (anchors, pivot, anchored position, size), laid out in their parent's rect.
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace Engine {

struct RectData {
    Vector2 anchorMin{0.5f, 0.5f};
    Vector2 anchorMax{0.5f, 0.5f};
    Vector2 pivot{0.5f, 0.5f};
    Vector2 anchoredPosition{};
    Vector2 sizeDelta{100, 100};
};

class Transform;

// A reader's flag for one transform, raised by every change of its world pose (its own or an
// ancestor's) after the reader last looked: a reader of many transforms visits only those that moved.
// It starts raised. The reader lowers it and then reads the pose with WorldVersion or a world getter,
// which leaves the transform's values remembered, so the next change reaches the flag.
class PoseWatch {
  public:
    PoseWatch() = default;
    PoseWatch(const PoseWatch&) {}  // a copy watches nothing yet
    PoseWatch& operator=(const PoseWatch&) { return *this; }
    ~PoseWatch() { Stop(); }
    // Watches `t` (and nothing else from now on).
    void Start(Transform& t);
    void Stop();
    // The transform watched; null when none.
    Transform* watched() const { return watched_; }
    bool stale = true;

  private:
    friend class Transform;
    Transform* watched_ = nullptr;
    PoseWatch* next_ = nullptr;
};

class Transform : public Component {
    AR_COMPONENT(Transform)
  public:
    ~Transform() override;
    void Reflect(FieldVisitor& v) override;

    // Local values.
    Vector3 localPosition() const;
    void SetLocalPosition(Vector3 p);
    float localEulerZ() const { return rotation_; }
    void SetLocalEulerZ(float degrees) {
        if (Same(rotation_, degrees)) return;
        rotation_ = degrees;
        PoseChanged();
    }
    Vector3 localScale() const { return scale_; }
    void SetLocalScale(Vector3 s) {
        if (Same(scale_, s)) return;
        scale_ = s;
        PoseChanged();
    }

    // World values (for UI objects: canvas units, 1920x1080 reference, origin bottom left).
    Vector3 position() const;
    void SetPosition(Vector3 p);
    float eulerZ() const;
    Vector3 lossyScale() const;
    // The object's up axis in world space.
    Vector2 up() const;
    Affine2D LocalToWorld() const;
    Affine2D LocalMatrix() const;
    // The turn of `degrees`, kept for the last angle asked: the local matrix asks for the local turn,
    // and a reader of the world frame (the physics) for the world turn, which for an object under
    // unturned parents is the same angle, so the second ask needs no sine or cosine.
    Affine2D::Turn TurnOf(float degrees) const {
        if (!Same(degrees, turnDegrees_)) {
            turn_ = Affine2D::Turn::Of(degrees);
            turnDegrees_ = degrees;
        }
        return turn_;
    }

    // RectTransform data (UI objects only).
    bool IsRect() const { return rect_.has_value(); }
    RectData& Rect();
    const RectData& Rect() const;
    void MakeRect() {
        if (!rect_) rect_.emplace();
        PoseChanged();
    }
    // Makes this a rect with these values; the same bits again change nothing, so a layout applied
    // before every draw leaves the remembered world values of the whole UI in place.
    void SetRect(const RectData& r) {
        if (rect_ && Same(r.anchorMin, rect_->anchorMin) && Same(r.anchorMax, rect_->anchorMax) &&
            Same(r.pivot, rect_->pivot) && Same(r.anchoredPosition, rect_->anchoredPosition) &&
            Same(r.sizeDelta, rect_->sizeDelta))
            return;
        rect_ = r;
        PoseChanged();
    }
    Vector2 anchoredPosition() const { return Rect().anchoredPosition; }
    void SetAnchoredPosition(Vector2 p) { Rect().anchoredPosition = p; }
    Vector2 sizeDelta() const { return Rect().sizeDelta; }
    // The laid-out rectangle in local space (relative to this object's pivot).
    Engine::Rect LocalRect() const;

    // Tree.
    Transform* parent() const { return parent_; }
    void SetParent(Transform* parent, bool worldPositionStays = true);
    std::size_t childCount() const { return children_.size(); }
    Transform* GetChild(std::size_t i) const { return children_.at(i); }
    const PooledVector<Transform*>& Children() const { return children_; }
    // Direct child by name; "a/b/c" walks down the tree.
    Transform* Find(const std::string& path) const;
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    bool IsChildOf(const Transform* ancestor) const;

    // This transform's pose, rect or place in the tree changed: the world values remembered for it and
    // everything below it are stale.
    void PoseChanged() {
        if (fresh_) MarkStale();
    }
    // Moves on every change of this transform's world pose (its own or an ancestor's), so a reader
    // that keeps what it read with this number knows when to read again.
    std::uint64_t WorldVersion() const {
        if (!(fresh_ & kMatrix)) LocalToWorld();
        return worldVersion_;
    }
    // Takes another transform's local pose and rect (a copy of a prefab from its template).
    void CopyLocalFrom(const Transform& other) {
        position_ = other.position_;
        rotation_ = other.rotation_;
        scale_ = other.scale_;
        rect_ = other.rect_;
        PoseChanged();
    }

  private:
    friend class GameObject;
    friend class PoseWatch;
    // The very same bits: a value set again leaves the remembered world values as they are (a zero of
    // the other sign would not).
    // (memcpy rather than std::bit_cast: the browser build's library has no bit_cast.)
    static bool Same(float a, float b) {
        std::uint32_t x, y;
        std::memcpy(&x, &a, sizeof x);
        std::memcpy(&y, &b, sizeof y);
        return x == y;
    }
    static bool Same(Vector2 a, Vector2 b) { return Same(a.x, b.x) && Same(a.y, b.y); }
    static bool Same(Vector3 a, Vector3 b) { return Same(a.x, b.x) && Same(a.y, b.y) && Same(a.z, b.z); }
    Vector2 ParentAnchorPoint() const;  // where this object's anchor lies in the parent's local space
    void MarkStale();

    // The members most read come first, so that a read of remembered values touches little memory.
    // World values remembered until PoseChanged. Only a transform whose matrix is fresh keeps any (and
    // then so do all its ancestors), so a transform with nothing fresh has nothing fresh below it.
    enum : std::uint8_t { kMatrix = 1, kInverse = 2, kZ = 4, kEuler = 8, kPosition = 16 };
    mutable std::uint8_t fresh_ = 0;
    mutable float worldZ_ = 0;
    mutable Vector2 worldPosition_{};
    mutable Affine2D world_{};
    Transform* parent_ = nullptr;
    Vector3 position_{};  // local position for plain objects; z only for rect objects
    float rotation_ = 0;
    Vector3 scale_{1, 1, 1};
    mutable std::uint64_t worldVersion_ = 1;
    PoseWatch* watches_ = nullptr;  // raised by MarkStale
    PooledVector<Transform*> children_;
    std::optional<RectData> rect_;
    mutable float worldEuler_ = 0;
    mutable Affine2D worldInverse_{};
    mutable float turnDegrees_ = 0;  // turn_ is the turn of this angle
    mutable Affine2D::Turn turn_{};
};

}  // namespace Engine
