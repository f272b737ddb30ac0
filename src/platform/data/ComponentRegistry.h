#pragma once
// ComponentRegistry: the process-wide table of component types that scene files can name. Each entry
// makes new instances by type name and lists the methods that event lists may call.
//   ComponentRegistry::Instance().Register<HitManager>().Method("Hit", &HitManager::Hit);
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/core/Component.h"

namespace Engine {

// A method an event list may call: `void()` or one that takes a string (by value, reference or view).
struct ComponentMethod {
    std::string name;
    bool takesArgument = false;
    std::function<void(Component&, const std::string& argument)> call;
};

class ComponentRegistry {
  public:
    class Entry {
      public:
        Entry(std::string name, std::function<std::unique_ptr<Component>()> factory)
            : name_(std::move(name)), factory_(std::move(factory)) {}

        const std::string& name() const { return name_; }
        std::unique_ptr<Component> Create() const { return factory_(); }
        const ComponentMethod* FindMethod(std::string_view method) const;
        std::vector<std::string> MethodNames() const;

        template <class C>
        Entry& Method(const std::string& method, void (C::*fn)()) {
            return Add(method, false,
                       [fn](Component& c, const std::string&) { (dynamic_cast<C&>(c).*fn)(); });
        }
        template <class C>
        Entry& Method(const std::string& method, void (C::*fn)(std::string)) {
            return Add(method, true,
                       [fn](Component& c, const std::string& a) { (dynamic_cast<C&>(c).*fn)(a); });
        }
        template <class C>
        Entry& Method(const std::string& method, void (C::*fn)(const std::string&)) {
            return Add(method, true,
                       [fn](Component& c, const std::string& a) { (dynamic_cast<C&>(c).*fn)(a); });
        }
        template <class C>
        Entry& Method(const std::string& method, void (C::*fn)(std::string_view)) {
            return Add(method, true,
                       [fn](Component& c, const std::string& a) { (dynamic_cast<C&>(c).*fn)(a); });
        }

      private:
        Entry& Add(const std::string& method, bool takesArgument,
                   std::function<void(Component&, const std::string&)> call);

        std::string name_;
        std::function<std::unique_ptr<Component>()> factory_;
        std::map<std::string, ComponentMethod, std::less<>> methods_;
    };

    static ComponentRegistry& Instance();

    // Registers T under T::kTypeName. Registering a name twice is a programming error (std::logic_error).
    template <class T>
    Entry& Register() {
        static_assert(std::is_base_of_v<Component, T>, "only components can be registered");
        static_assert(std::is_default_constructible_v<T>, "scene files create components with no arguments");
        return Add(T::kTypeName, [] { return std::unique_ptr<Component>(std::make_unique<T>()); });
    }

    // A new instance of the named type, or null when no such type is registered.
    std::unique_ptr<Component> Create(const std::string& typeName) const;
    // By views: the per-frame callers hold a type name as a C string.
    const Entry* Find(std::string_view typeName) const;
    const ComponentMethod* FindMethod(std::string_view typeName, std::string_view method) const;
    bool Contains(std::string_view typeName) const { return Find(typeName) != nullptr; }

  private:
    Entry& Add(const std::string& typeName, std::function<std::unique_ptr<Component>()> factory);

    // Node-based: entries and methods keep their addresses as more are registered.
    std::map<std::string, Entry, std::less<>> entries_;
};

}  // namespace Engine
