/*
 * Resolves types to objects on demand: a registration's make function calls back into Resolve for
 * its dependencies, so a request builds what it needs first, depth-first. building_ tracks the
 * types in progress for cycle detection and messages, and owned_ records finished objects in an
 * order that lets the destructor free dependents before their dependencies.
 */
#include "platform/di/Container.h"

#include <algorithm>

namespace Engine {

ContainerBuilder& ContainerBuilder::Add(Registration r) {
    for (const Registration& other : registrations_)
        if (other.type == r.type) throw DiError("dependency scope: " + r.typeName + " is registered twice");
    registrations_.push_back(std::move(r));
    return *this;
}

std::unique_ptr<Container> ContainerBuilder::Build() {
    return std::make_unique<Container>(std::exchange(registrations_, {}));
}

Container::Container(std::vector<Registration> registrations) : registrations_(std::move(registrations)) {
    for (std::size_t i = 0; i < registrations_.size(); ++i)
        index_[registrations_[i].type] = i;
    single_.assign(registrations_.size(), nullptr);
}

Container::~Container() {
    // What was built last may hold on to what was built before it.
    while (!owned_.empty())
        owned_.pop_back();
}

void* Container::Resolve(std::type_index type, const std::string& name) {
    const auto it = index_.find(type);
    if (it == index_.end()) {
        std::string message = "dependency scope: nothing is registered as " + name;
        if (!building_.empty()) message += " (needed by " + building_.back() + ")";
        throw DiError(message);
    }
    Registration& r = registrations_[it->second];
    // Existing instances go through make on every request, so a destroyed one is noticed instead
    // of returned from the cache.
    if (void* done = single_[it->second]; done && !r.isInstance) return done;
    if (std::find(building_.begin(), building_.end(), r.typeName) != building_.end()) {
        std::string chain;
        for (const std::string& step : building_)
            chain += step + " -> ";
        throw DiError("dependency scope: " + r.typeName + " needs itself (" + chain + r.typeName + ")");
    }
    building_.push_back(r.typeName);
    std::shared_ptr<void> owned;
    void* made = nullptr;
    try {
        made = r.make(*this, owned);
    } catch (...) {
        building_.pop_back();
        throw;
    }
    building_.pop_back();
    // Dependencies were added during make, so they sit before this object.
    if (owned) owned_.push_back(std::move(owned));
    single_[it->second] = made;
    return made;
}

void Container::StartEntryPoints() {
    if (started_) return;
    // Set before the loop, so a call made from inside a Start does nothing.
    started_ = true;
    for (Registration& r : registrations_)
        if (r.entryPoint) r.start(Resolve(r.type, r.typeName));
}

}  // namespace Engine
