#pragma once
// Component: the unit of behaviour. The lifecycle calls run in the order Awake, OnEnable, Start, then
// per frame FixedUpdate (per physics step), Update, LateUpdate; OnDisable and OnDestroy at the end.
#include <cstdint>
#include <string>

#include "platform/core/Object.h"
#include "platform/core/Ref.h"

namespace Engine {

class FieldVisitor;
class GameObject;
class Transform;
class Collider2D;
struct Collision2D;
class World;
class Component;

// The per-frame steps a component type overrides; the World calls each step only on those that do.
enum StepBits : std::uint8_t {
    kStepStart = 1,
    kStepFixedUpdate = 2,
    kStepUpdate = 4,
    kStepLateUpdate = 8,
    kAllSteps = 15,
};
template <class C>
constexpr bool DeclaresStep(void (C::*)()) {
    return true;
}
constexpr bool DeclaresStep(void (Component::*)()) {
    return false;
}

class Component : public Object {
  public:
    ~Component() override;

    GameObject& gameObject() const { return *owner_; }
    Transform& transform() const;
    // Enabled and on an object that is active in the hierarchy.
    bool IsActiveAndEnabled() const;
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);

    // Name used by scene files and the component registry.
    virtual const char* TypeName() const = 0;
    // Declares the fields that scene files set, by name.
    virtual void Reflect(FieldVisitor&) {}

    template <class T>
    T* GetComponent() const;

    // The StepBits of the concrete type (AR_COMPONENT gives them; a type without it takes every step).
    virtual std::uint8_t DeclaredSteps() const { return kAllSteps; }

  protected:
    friend class GameObject;
    friend class World;
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void FixedUpdate() {}
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}

  public:
    // Physics messages, dispatched after each physics step.
    virtual void OnTriggerEnter2D(Collider2D*) {}
    virtual void OnTriggerExit2D(Collider2D*) {}
    virtual void OnCollisionEnter2D(const Collision2D&) {}
    virtual void OnCollisionExit2D(const Collision2D&) {}

    // Engine bookkeeping (used by GameObject and World).
    bool awoken_ = false;
    bool started_ = false;
    bool enableCalled_ = false;  // OnEnable delivered without a matching OnDisable
    // Counts every OnEnable delivered (each setting of enableCalled_). Only ever counts up: a reader
    // compares two readings, so there is nothing to reset.
    static inline std::uint64_t enablesDelivered = 0;
    // The one way OnEnable is delivered, so that the count above sees every one.
    void DeliverEnable() {
        enableCalled_ = true;
        ++enablesDelivered;
        OnEnable();
    }
    bool wantsUpdate_ = true;
    bool isClipPlayer_ = false;   // an Animation: found by the animation system without a cast
    bool listed_ = false;         // in its World's BehaviourList
    bool labelsCopied_ = false;   // while announced: its Refs carry the labels of the template it copies
    World* listWorld_ = nullptr;  // the World whose lists have held it

  private:
    GameObject* owner_ = nullptr;
    bool enabled_ = true;
};

template <class S, class F, class U, class L>
constexpr std::uint8_t StepsOf(S start, F fixed, U update, L late) {
    return static_cast<std::uint8_t>(
        (DeclaresStep(start) ? kStepStart : 0) | (DeclaresStep(fixed) ? kStepFixedUpdate : 0) |
        (DeclaresStep(update) ? kStepUpdate : 0) | (DeclaresStep(late) ? kStepLateUpdate : 0));
}

// Every concrete component names itself with this macro: AR_COMPONENT(HitManager)
#define AR_COMPONENT(Type)                                                                            \
  public:                                                                                             \
    static constexpr const char* kTypeName = #Type;                                                   \
    const char* TypeName() const override {                                                           \
        return kTypeName;                                                                             \
    }                                                                                                 \
    std::uint8_t DeclaredSteps() const override {                                                     \
        return ::Engine::StepsOf(&Type::Start, &Type::FixedUpdate, &Type::Update, &Type::LateUpdate); \
    }

}  // namespace Engine
