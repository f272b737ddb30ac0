#include "platform/data/RefNamer.h"

#include <utility>

#include <utility>

#include "platform/data/EventList.h"

namespace Engine {

bool RefNamer::Enter(const char* name) {
    // Built with append: GCC 12 reports a false -Wrestrict on operator+ of a temporary at -O2/-O3.
    std::string part = path_.empty() ? "" : ".";
    part.append(name);
    path_.push_back(std::move(part));
    return true;
}

void RefNamer::EnterIndex(std::size_t index) {
    // Appended piece by piece: GCC 12 reports a false -Wrestrict on "[" + to_string(i) at -O2/-O3.
    std::string part = "[";
    part += std::to_string(index);
    part += ']';
    path_.push_back(std::move(part));
}

void RefNamer::Visit(EventList& v) {
    const std::string base = Label();
    for (std::size_t i = 0; i < v.Entries().size(); ++i)
        v.Entries()[i].target.SetLabel(base + "[" + std::to_string(i) + "].target");
}

std::string RefNamer::Label() const {
    std::string label = typeName_ + ".";
    for (const auto& p : path_)
        label += p;
    return label;
}

void NameRefs(Component& component) {
    RefNamer namer(component.TypeName());
    component.Reflect(namer);
}

}  // namespace Engine
