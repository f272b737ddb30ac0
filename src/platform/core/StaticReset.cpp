#include "platform/core/StaticReset.h"

#include <utility>
#include <vector>

namespace Engine {

namespace {
struct Entry {
    ResetScope scope;
    std::function<void()> reset;
};
// A function-local registry: statics of other translation units register during their own dynamic
// initialisation, in whatever order the linker gives.
std::vector<Entry>& Registry() {
    static std::vector<Entry> entries;
    return entries;
}
}  // namespace

StaticReset::StaticReset(ResetScope scope, std::function<void()> reset) {
    Registry().push_back({scope, std::move(reset)});
}

void StaticReset::Run(ResetScope scope) {
    for (const Entry& e : Registry())
        if (scope == ResetScope::Process || e.scope == ResetScope::Play) e.reset();
}

}  // namespace Engine
