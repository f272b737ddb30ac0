#pragma once
// EventList: what happens when something fires (a button press, an animation event). It holds entries
// bound in data (a component on an object, a registered method name, an optional string argument) and
// listeners added in code. Invoke calls the entries in order, then the listeners.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace Engine {

class EventList {
  public:
    struct Entry {
        Ref<Component> target{std::string("event target")};
        std::string targetPath;     // as written in the file, for messages
        std::string componentType;  // the target's TypeName()
        std::string method;         // registered with ComponentRegistry::Entry::Method
        std::optional<std::string> argument;
    };
    using ListenerId = std::size_t;

    // Binds a method of a component, as a scene file would. Throws SceneFault when the method is not
    // registered for the component's type or the argument does not fit it.
    void AddEntry(Component& target, const std::string& method, std::optional<std::string> argument = {});
    const std::vector<Entry>& Entries() const { return entries_; }
    std::vector<Entry>& Entries() { return entries_; }
    void ClearEntries() { entries_.clear(); }

    ListenerId AddListener(std::function<void()> listener);
    void RemoveListener(ListenerId id);
    void RemoveAllListeners() { listeners_.clear(); }
    std::size_t ListenerCount() const { return listeners_.size(); }

    // Entries whose target is gone (or about to be destroyed) are skipped. Handlers may change the
    // list while it runs; the change applies from the next Invoke.
    void Invoke() const;

    // Whether `method` can be called on a component of `typeName` with or without an argument.
    struct MethodProblem {
        std::string what;
        bool aboutArgument = false;  // the method exists but does not take the argument given
    };
    static std::optional<MethodProblem> CheckMethod(const std::string& typeName, const std::string& method,
                                                    bool hasArgument);

  private:
    struct Listener {
        ListenerId id;
        std::function<void()> call;
    };
    std::vector<Entry> entries_;
    std::vector<Listener> listeners_;
    ListenerId nextId_ = 1;
};

}  // namespace Engine
