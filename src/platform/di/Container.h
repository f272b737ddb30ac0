#pragma once
// Container: a small dependency-injection container. A ContainerBuilder collects registrations in
// order; Build() turns them into a Container that hands out one instance per registered type.
//
//     builder.RegisterInstance<Tutorial>(tutorial);              // an object that already exists
//     builder.Register<Clock>(Lifetime::Singleton);              // built by the container
//     builder.RegisterEntryPoint<TutorialManager>(Lifetime::Singleton);  // built and started
//
// Constructor injection: a class built by the container names what its constructor takes with
// `using Inject = Engine::Inject<A, B>;` and gets `A&, B&` (each resolved from the container); a class
// without it is default-constructed. Single-instance (`Singleton`) registrations are built at most
// once per container and live as long as it does, freed in reverse order of building (the only
// lifetime the game needs so far).
// Entry points (classes derived from IStartable) are built and their Start() called once, in
// registration order, by Container::StartEntryPoints.
//
// A request for a type nobody registered, a dependency cycle or a registered object that is gone
// throws DiError naming the types involved.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/core/Object.h"
#include "platform/core/Ref.h"
#include "platform/di/TypeName.h"

namespace Engine {

enum class Lifetime { Singleton };

// A class the container starts once it is built.
class IStartable {
  public:
    virtual ~IStartable() = default;
    virtual void Start() = 0;
};

// What a container-built class takes in its constructor: `using Inject = Engine::Inject<A, B>;`.
template <class... Deps>
struct Inject {};

// A scene fault: the scope's registrations cannot give what was asked for.
class DiError : public SceneFault {
  public:
    using SceneFault::SceneFault;
};

class Container;

// One registration, type-erased.
struct Registration {
    std::type_index type = typeid(void);
    std::string typeName;
    Lifetime lifetime = Lifetime::Singleton;
    bool entryPoint = false;
    bool isInstance = false;  // an existing object, not built by the container
    // Returns the object; builds it when the container owns it (ownership goes to `owned`).
    std::function<void*(Container&, std::shared_ptr<void>& owned)> make;
    std::function<void(void*)> start;  // entry points
};

class ContainerBuilder {
  public:
    // An object that exists already (a scene component, a service); the container never owns it. A
    // component registered so reads as gone once destroyed.
    template <class T>
    ContainerBuilder& RegisterInstance(T& instance) {
        Registration r = Base<T>(Lifetime::Singleton);
        r.isInstance = true;
        if constexpr (std::is_base_of_v<Object, T>) {
            auto ref = std::make_shared<Ref<T>>(&instance);
            r.make = [ref, name = r.typeName](Container&, std::shared_ptr<void>&) -> void* {
                if (!*ref) throw DiError("dependency scope: the registered " + name + " has been destroyed");
                return ref->Get();
            };
        } else {
            r.make = [p = &instance](Container&, std::shared_ptr<void>&) -> void* { return p; };
        }
        return Add(std::move(r));
    }

    // A class the container builds with constructor injection.
    template <class T>
    ContainerBuilder& Register(Lifetime lifetime) {
        Registration r = Base<T>(lifetime);
        r.make = [](Container& c, std::shared_ptr<void>& owned) -> void* {
            std::shared_ptr<T> made = Construct<T>(c);
            T* raw = made.get();
            owned = std::move(made);
            return raw;
        };
        return Add(std::move(r));
    }

    // As Register, and the built container starts it (IStartable::Start) once.
    template <class T>
    ContainerBuilder& RegisterEntryPoint(Lifetime lifetime) {
        static_assert(std::is_base_of_v<IStartable, T>, "an entry point derives from Engine::IStartable");
        Register<T>(lifetime);
        registrations_.back().entryPoint = true;
        registrations_.back().start = [](void* p) { static_cast<T*>(p)->Start(); };
        return *this;
    }

    const std::vector<Registration>& Registrations() const { return registrations_; }
    // Hands the registrations over; the builder is empty afterwards.
    std::unique_ptr<Container> Build();

  private:
    template <class T>
    static Registration Base(Lifetime lifetime) {
        Registration r;
        r.type = std::type_index(typeid(T));
        r.typeName = TypeName<T>();
        r.lifetime = lifetime;
        return r;
    }

    template <class T>
    static std::shared_ptr<T> Construct(Container& c);

    ContainerBuilder& Add(Registration r);

    std::vector<Registration> registrations_;
};

class Container {
  public:
    explicit Container(std::vector<Registration> registrations);
    ~Container();
    Container(const Container&) = delete;
    Container& operator=(const Container&) = delete;

    // The registered T: a single instance is built on first request. Throws DiError when T is not
    // registered (naming who needed it) or building it needs itself.
    template <class T>
    T& Resolve() {
        return *static_cast<T*>(Resolve(std::type_index(typeid(T)), TypeName<T>()));
    }
    bool IsRegistered(std::type_index type) const { return index_.count(type) > 0; }
    // The registrations in the order they were made.
    const std::vector<Registration>& Registrations() const { return registrations_; }

    // Builds every entry point and calls its Start, in registration order. Only the first call does
    // anything: a scope starts its entry points once.
    void StartEntryPoints();
    bool EntryPointsStarted() const { return started_; }

  private:
    void* Resolve(std::type_index type, const std::string& name);

    std::vector<Registration> registrations_;
    std::unordered_map<std::type_index, std::size_t> index_;
    std::vector<void*> single_;                 // by registration: the built single instance
    std::vector<std::shared_ptr<void>> owned_;  // what the container built, in order of building
    std::vector<std::string> building_;         // the chain under construction, for errors
    bool started_ = false;
};

namespace detail {
template <class T, class... Deps>
std::shared_ptr<T> ConstructWith(Container& c, Inject<Deps...>*) {
    return std::make_shared<T>(c.Resolve<Deps>()...);
}
}  // namespace detail

template <class T>
std::shared_ptr<T> ContainerBuilder::Construct(Container& c) {
    if constexpr (requires { typename T::Inject; })
        return detail::ConstructWith<T>(c, static_cast<typename T::Inject*>(nullptr));
    else
        return std::make_shared<T>();
}

}  // namespace Engine
