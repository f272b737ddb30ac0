#pragma once
// Ref<T>: the only way game code holds another object or component. It reads as null once the target
// is destroyed; dereferencing a null Ref throws a SceneFault naming the field it was declared as.
#include <memory>
#include <string>
#include <type_traits>

#include "platform/core/InternedString.h"
#include "platform/core/Object.h"

namespace Engine {

class RefBase {
  public:
    RefBase() = default;
    explicit RefBase(std::string_view label) : label_(&Intern(label)) {}
    // Copying a Ref copies the target, never the label: a field keeps the name it was declared with.
    RefBase(const RefBase& o) : life_(o.life_), target_(o.target_) {}
    RefBase& operator=(const RefBase& o) {
        life_ = o.life_;
        target_ = o.target_;
        return *this;
    }

    const std::string& Label() const { return *label_; }
    // Labels are shared: every instance of a field carries the same text.
    void SetLabel(std::string_view label) { label_ = &Intern(label); }
    bool IsAlive() const { return life_ && life_->object != nullptr; }
    Object* RawObject() const { return IsAlive() ? life_->object : nullptr; }
    void Reset() {
        life_.reset();
        target_ = nullptr;
    }
    [[noreturn]] void ThrowNull() const;

  protected:
    void SetRaw(Object* obj, void* typed) {
        if (obj) {
            life_ = obj->LifeRecord();
            target_ = typed;
        } else {
            Reset();
        }
    }
    void* Target() const { return IsAlive() ? target_ : nullptr; }

  private:
    std::shared_ptr<Life> life_;
    void* target_ = nullptr;
    static inline const std::string noLabel_;
    const std::string* label_ = &noLabel_;
};

template <class T>
class Ref : public RefBase {
  public:
    using element_type = T;
    Ref() = default;
    Ref(T* p) { Set(p); }  // NOLINT: assigning a pointer to a reference field is the common case
    explicit Ref(std::string_view label) : RefBase(label) {}
    Ref(const Ref&) = default;
    Ref& operator=(const Ref&) = default;
    Ref& operator=(T* p) {
        Set(p);
        return *this;
    }
    template <class U, class = std::enable_if_t<std::is_base_of_v<T, U>>>
    Ref(const Ref<U>& o) {  // NOLINT: upcast
        Set(o.Get());
    }

    void Set(T* p) { SetRaw(p, p); }
    T* Get() const { return static_cast<T*>(Target()); }
    T& operator*() const { return *Checked(); }
    T* operator->() const { return Checked(); }
    explicit operator bool() const { return Get() != nullptr; }
    bool operator==(const T* p) const { return Get() == p; }
    bool operator==(std::nullptr_t) const { return Get() == nullptr; }

  private:
    T* Checked() const {
        T* p = Get();
        if (!p) ThrowNull();
        return p;
    }
};

}  // namespace Engine
