#pragma once
// FieldVisitor: how components declare the fields that scene and prefab files set. A component's
// Reflect(v) calls v.Field("name", member) for each field; readers, writers and the naming pass are
// visitors. Supported field types: float, int, bool, std::string, Vector2, Vector3, Color, enums with
// AR_ENUM_NAMES, std::vector<T>, records (types with `void Reflect(FieldVisitor&)`), Ref<T> to an
// object or component, Prefab<T>, Asset<T>, AnimationCurve and EventList.
#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"

namespace Engine {

class GameObject;
class Component;
class AnimationCurve;
class EventList;
class PrefabBase;
class AssetBase;

// Enum names, in value order starting at 0: AR_ENUM_NAMES(Status, "Tutorial", "Run", ...)
template <class E>
struct EnumNames;  // specialise with `static constexpr std::array names`

#define AR_ENUM_NAMES(Enum, ...)                                                                             \
    template <>                                                                                              \
    struct Engine::EnumNames<Enum> {                                                                         \
        static constexpr std::array<const char*, std::size(std::initializer_list<const char*>{__VA_ARGS__})> \
            names{__VA_ARGS__};                                                                              \
    }

template <class E>
const char* EnumName(E value) {
    const auto i = static_cast<std::size_t>(value);
    return i < EnumNames<E>::names.size() ? EnumNames<E>::names[i] : "?";
}

// How a Ref<T> is bound to the object a path names.
struct RefBinder {
    const char* typeName;                            // "GameObject" or the component's type name
    bool (*bind)(RefBase& ref, GameObject* target);  // false when the object has no such component
};

template <class T>
concept Reflectable = requires(T& t, FieldVisitor& v) {
    t.Reflect(v);
};

class FieldVisitor {
  public:
    virtual ~FieldVisitor() = default;

    template <class T>
    void Field(const char* name, T& value) {
        if (Enter(name)) {
            Value(value);
            Leave();
        }
    }

    // Visits the current node as a value of type T.
    template <class T>
    void Value(T& v);

    // Node navigation. Enter returns false when the field is absent (the default stays).
    virtual bool Enter(const char* name) = 0;
    virtual void Leave() = 0;
    virtual std::size_t BeginList(std::size_t currentSize) = 0;
    virtual void EnterIndex(std::size_t index) = 0;
    virtual void LeaveIndex() = 0;
    virtual void EndList() = 0;
    virtual void BeginRecord() = 0;
    virtual void EndRecord() = 0;  // a reader reports fields it was given but no Field() asked for
    virtual bool IsReading() const = 0;

    // Leaves.
    virtual void Visit(float& v) = 0;
    virtual void Visit(int& v) = 0;
    virtual void Visit(bool& v) = 0;
    virtual void Visit(std::string& v) = 0;
    virtual void Visit(Vector2& v) = 0;
    virtual void Visit(Vector3& v) = 0;
    virtual void Visit(Color& v) = 0;
    virtual void Visit(AnimationCurve& v) = 0;
    virtual void Visit(EventList& v) = 0;
    virtual void VisitEnum(int& value, std::span<const char* const> names) = 0;
    virtual void VisitRef(RefBase& ref, const RefBinder& binder) = 0;
    virtual void VisitPrefab(PrefabBase& prefab) = 0;
    virtual void VisitAsset(AssetBase& asset) = 0;
};

// A visitor that takes every field as present and needs no node navigation: one that walks a
// component's own values (copying, writing out) rather than a file.
class ValueVisitor : public FieldVisitor {
  public:
    bool Enter(const char*) override { return true; }
    void Leave() override {}
    void EnterIndex(std::size_t) override {}
    void LeaveIndex() override {}
    void EndList() override {}
    void BeginRecord() override {}
    void EndRecord() override {}
};

template <class T>
const RefBinder& BinderFor() {
    static const RefBinder binder{[] {
                                      if constexpr (std::is_same_v<T, GameObject>)
                                          return "GameObject";
                                      else
                                          return T::kTypeName;
                                  }(),
                                  [](RefBase& ref, GameObject* target) -> bool {
                                      auto& typed = static_cast<Ref<T>&>(ref);
                                      if (!target) {
                                          typed.Reset();
                                          return true;
                                      }
                                      if constexpr (std::is_same_v<T, GameObject>) {
                                          typed = target;
                                          return true;
                                      } else {
                                          T* c = target->GetComponent<T>();
                                          typed = c;
                                          return c != nullptr;
                                      }
                                  }};
    return binder;
}

template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};

template <class T>
void FieldVisitor::Value(T& v) {
    if constexpr (std::is_enum_v<T>) {
        int i = static_cast<int>(v);
        VisitEnum(i, std::span<const char* const>(EnumNames<T>::names.data(), EnumNames<T>::names.size()));
        v = static_cast<T>(i);
    } else if constexpr (std::is_base_of_v<RefBase, T>) {
        VisitRef(v, BinderFor<typename T::element_type>());
    } else if constexpr (std::is_base_of_v<PrefabBase, T>) {
        VisitPrefab(v);
    } else if constexpr (std::is_base_of_v<AssetBase, T>) {
        VisitAsset(v);
    } else if constexpr (IsVector<T>::value) {
        const std::size_t n = BeginList(v.size());
        if (IsReading()) v.resize(n);
        for (std::size_t i = 0; i < v.size(); ++i) {
            EnterIndex(i);
            Value(v[i]);
            LeaveIndex();
        }
        EndList();
    } else if constexpr (Reflectable<T>) {
        BeginRecord();
        v.Reflect(*this);
        EndRecord();
    } else {
        Visit(v);
    }
}

}  // namespace Engine
