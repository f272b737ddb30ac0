#pragma once
// Event<Args...>: a code-side event with listeners added and removed at run time.
//   Event<> died;                 died.Add(hud, &Hud::ShowDeath);   died.Raise();
//   Event<std::string> said;      said.Add([](const std::string& s) { ... });   said.Raise("hi");
//
// A listener is either a member function of a target object, removed again by (target, method), or a
// free handler, removed by the id Add returned. Raise calls the listeners in the order they were
// added, as the list stood when the raise began: a listener added during a raise first runs in the
// next one, and one removed during a raise still runs in this one (unless its target was destroyed
// meanwhile). A listener whose target is an engine Object that has been destroyed is skipped and
// dropped, so a forgotten Remove never calls into freed memory. An exception from a listener ends the
// raise and reaches the caller of Raise.
#include <cstddef>
#include <functional>
#include <memory>
#include <type_traits>
#include <typeindex>
#include <utility>
#include <vector>

#include "platform/core/Object.h"

namespace Engine {

template <class... Args>
class Event {
  public:
    using ListenerId = std::size_t;
    using Handler = std::function<void(Args...)>;

    Event() = default;
    // An event belongs to its owner: copying one would copy who listens to it.
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    // `target.*method` runs on every raise. The method may take the arguments by value or by const
    // reference.
    template <class T, class M>
    ListenerId Add(T& target, M method) {
        static_assert(std::is_member_function_pointer_v<M> && std::is_invocable_v<M, T&, Args...>,
                      "a listener is a method of the target that takes the event's arguments");
        Listener l;
        l.id = nextId_++;
        l.call = [p = &target, method](Args... args) { (p->*method)(std::forward<Args>(args)...); };
        l.target = &target;
        l.type = std::type_index(typeid(M));
        l.method = std::make_shared<M>(method);
        l.sameMethod = [](const void* a, const void* b) {
            return *static_cast<const M*>(a) == *static_cast<const M*>(b);
        };
        if constexpr (std::is_base_of_v<Object, T>) l.life = static_cast<const Object&>(target).LifeRecord();
        listeners_.push_back(std::move(l));
        return listeners_.back().id;
    }

    ListenerId Add(Handler handler) {
        Listener l;
        l.id = nextId_++;
        l.call = std::move(handler);
        listeners_.push_back(std::move(l));
        return listeners_.back().id;
    }

    // Removes the most recently added listener that is `target.*method`; false when there is none.
    template <class T, class M>
    bool Remove(T& target, M method) {
        static_assert(std::is_member_function_pointer_v<M>, "remove a listener by its target and method");
        const std::type_index type(typeid(M));
        for (auto it = listeners_.rbegin(); it != listeners_.rend(); ++it) {
            if (it->target != &target || !it->method || it->type != type) continue;
            if (!it->sameMethod(it->method.get(), &method)) continue;
            listeners_.erase(std::next(it).base());
            return true;
        }
        return false;
    }

    bool Remove(ListenerId id) {
        for (auto it = listeners_.begin(); it != listeners_.end(); ++it)
            if (it->id == id) {
                listeners_.erase(it);
                return true;
            }
        return false;
    }

    void Clear() { listeners_.clear(); }

    // Listeners whose target is still there.
    std::size_t Count() const {
        std::size_t n = 0;
        for (const Listener& l : listeners_)
            if (l.Alive()) ++n;
        return n;
    }

    void Raise(Args... args) {
        Prune();
        const std::vector<Listener> fixed = listeners_;
        for (const Listener& l : fixed)
            if (l.Alive() && l.call) l.call(args...);
        // Nothing of `this` is touched from here on: a listener may have destroyed the event's owner.
    }

  private:
    struct Listener {
        ListenerId id = 0;
        Handler call;
        const void* target = nullptr;         // member listeners: what Remove compares
        std::type_index type = typeid(void);  // the method pointer's type
        std::shared_ptr<const void> method;   // the member function pointer, type-erased
        bool (*sameMethod)(const void*, const void*) = nullptr;
        std::shared_ptr<Life> life;  // set when the target is an engine Object

        bool Alive() const { return !life || life->object != nullptr; }
    };

    void Prune() {
        std::erase_if(listeners_, [](const Listener& l) { return !l.Alive(); });
    }

    std::vector<Listener> listeners_;
    ListenerId nextId_ = 1;
};

}  // namespace Engine
