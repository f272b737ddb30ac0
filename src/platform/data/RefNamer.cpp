#include "platform/data/RefNamer.h"

#include <charconv>

#include "platform/data/EventList.h"

namespace Engine {

void RefNamer::Name(Component& component) {
    label_.assign(component.TypeName());
    marks_.clear();
    component.Reflect(*this);
}

bool RefNamer::Enter(const char* name) {
    marks_.push_back(label_.size());
    label_ += '.';
    label_ += name;
    return true;
}

void RefNamer::EnterIndex(std::size_t index) {
    marks_.push_back(label_.size());
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, index).ptr;
    label_ += '[';
    label_.append(digits, end);
    label_ += ']';
}

void RefNamer::Visit(EventList& v) {
    for (std::size_t i = 0; i < v.Entries().size(); ++i) {
        EnterIndex(i);
        label_ += ".target";
        v.Entries()[i].target.SetLabel(Label());
        Pop();
    }
}

void NameRefs(Component& component) {
    // One namer per thread, reused: naming a new object's fields allocates nothing once its labels are known.
    thread_local RefNamer namer;
    namer.Name(component);
}

}  // namespace Engine
