#include "platform/data/EventList.h"

#include <algorithm>

#include "platform/core/GameObject.h"
#include "platform/data/ComponentRegistry.h"

namespace Engine {

namespace {
// Destroyed, or asked to be destroyed at the end of the frame (itself, its object or an ancestor).
bool IsGoing(const Component& c) {
    if (c.IsDestroyRequested()) return true;
    for (const Transform* t = &c.transform(); t; t = t->parent())
        if (t->gameObject().IsDestroyRequested()) return true;
    return false;
}
}  // namespace

std::optional<EventList::MethodProblem> EventList::CheckMethod(const std::string& typeName,
                                                               const std::string& method, bool hasArgument) {
    const auto* entry = ComponentRegistry::Instance().Find(typeName);
    if (!entry)
        return MethodProblem{"component type '" + typeName +
                             "' is not registered, so it has no callable methods"};
    const ComponentMethod* m = entry->FindMethod(method);
    if (!m) {
        std::string known;
        for (const auto& n : entry->MethodNames())
            known += (known.empty() ? "" : ", ") + n;
        return MethodProblem{
            typeName + " has no registered method '" + method + "'" +
            (known.empty() ? std::string(" (it registers none)") : " (registered: " + known + ")")};
    }
    if (hasArgument && !m->takesArgument)
        return MethodProblem{typeName + "." + method + " takes no argument", true};
    return std::nullopt;
}

void EventList::AddEntry(Component& target, const std::string& method, std::optional<std::string> argument) {
    if (const auto problem = CheckMethod(target.TypeName(), method, argument.has_value()))
        throw SceneFault(problem->what);
    Entry e;
    e.target = &target;
    e.targetPath = target.gameObject().Path();
    e.componentType = target.TypeName();
    e.method = method;
    e.argument = std::move(argument);
    entries_.push_back(std::move(e));
}

EventList::ListenerId EventList::AddListener(std::function<void()> listener) {
    const ListenerId id = nextId_++;
    listeners_.push_back({id, std::move(listener)});
    return id;
}

void EventList::RemoveListener(ListenerId id) {
    listeners_.erase(
        std::remove_if(listeners_.begin(), listeners_.end(), [&](const Listener& l) { return l.id == id; }),
        listeners_.end());
}

void EventList::Invoke() const {
    // Entries are fixed once the list is loaded (a handler may only destroy their targets, which are
    // freed at the end of the frame): walked in place, by index. Listeners may come and go while the
    // list runs: a copy.
    const std::vector<Listener> listeners = listeners_;
    const std::size_t count = entries_.size();
    for (std::size_t i = 0; i < count && i < entries_.size(); ++i) {
        const Entry& e = entries_[i];
        Component* c = e.target.Get();
        if (!c || IsGoing(*c)) continue;
        const ComponentMethod* m = ComponentRegistry::Instance().FindMethod(c->TypeName(), e.method);
        if (!m)
            throw SceneFault("event target " + e.targetPath + " (" + c->TypeName() +
                             ") has no registered method '" + e.method + "'");
        m->call(*c, e.argument.value_or(std::string()));
    }
    for (const Listener& l : listeners)
        if (l.call) l.call();
}

}  // namespace Engine
