/*
 * Keeps component factories and callable methods in maps by name, filled by registration and read
 * by lookups. Registration throws std::logic_error on an empty or repeated name, while a lookup of
 * an unknown name gives null, so the caller decides whether that is an error.
 */
#include "platform/data/ComponentRegistry.h"

#include <stdexcept>

namespace Engine {

// Built on the first call, so registrations run from other static initialisers find it ready.
ComponentRegistry& ComponentRegistry::Instance() {
    static ComponentRegistry registry;
    return registry;
}

ComponentRegistry::Entry& ComponentRegistry::Add(const std::string& typeName,
                                                 std::function<std::unique_ptr<Component>()> factory) {
    if (typeName.empty()) throw std::logic_error("a component type needs a name");
    // try_emplace leaves an existing entry as it was, so the first registration survives a
    // repeated one.
    auto [it, inserted] = entries_.try_emplace(typeName, typeName, std::move(factory));
    if (!inserted) throw std::logic_error("component type '" + typeName + "' is registered twice");
    return it->second;
}

std::unique_ptr<Component> ComponentRegistry::Create(const std::string& typeName) const {
    const Entry* e = Find(typeName);
    return e ? e->Create() : nullptr;
}

// The map's std::less<> compares views directly, so no temporary string is built.
const ComponentRegistry::Entry* ComponentRegistry::Find(std::string_view typeName) const {
    auto it = entries_.find(typeName);
    return it == entries_.end() ? nullptr : &it->second;
}

const ComponentMethod* ComponentRegistry::FindMethod(std::string_view typeName,
                                                     std::string_view method) const {
    const Entry* e = Find(typeName);
    return e ? e->FindMethod(method) : nullptr;
}

ComponentRegistry::Entry& ComponentRegistry::Entry::Add(
    const std::string& method, bool takesArgument, std::function<void(Component&, const std::string&)> call) {
    if (method.empty()) throw std::logic_error("a method of '" + name_ + "' needs a name");
    auto [it, inserted] =
        methods_.try_emplace(method, ComponentMethod{method, takesArgument, std::move(call)});
    if (!inserted) throw std::logic_error("method '" + name_ + "." + method + "' is registered twice");
    // Returning the entry lets Method calls be chained.
    return *this;
}

const ComponentMethod* ComponentRegistry::Entry::FindMethod(std::string_view method) const {
    auto it = methods_.find(method);
    return it == methods_.end() ? nullptr : &it->second;
}

// The names come out sorted, as the map orders them, not in order of registration.
std::vector<std::string> ComponentRegistry::Entry::MethodNames() const {
    std::vector<std::string> names;
    for (const auto& [name, m] : methods_)
        names.push_back(name);
    return names;
}

}  // namespace Engine
