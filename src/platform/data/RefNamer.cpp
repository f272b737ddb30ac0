/*
 * Writes the path that a Reflect pass has entered as a label on each Ref it meets. The type name,
 * path and label buffers are members, so their capacity carries over from one component to the
 * next.
 */
#include "platform/data/RefNamer.h"

#include <charconv>

#include "platform/data/EventList.h"

namespace Engine {

void RefNamer::Name(Component& component) {
    typeName_.assign(component.TypeName());
    path_.clear();
    component.Reflect(*this);
}

void RefNamer::AppendIndex(std::size_t index) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, index).ptr;
    label_ += '[';
    label_.append(digits, end);
    label_ += ']';
}

std::string_view RefNamer::Label() {
    label_.assign(typeName_);
    for (const Step& s : path_) {
        if (s.field) {
            label_ += '.';
            label_ += s.field;
        } else {
            AppendIndex(s.index);
        }
    }
    return label_;
}

void RefNamer::Visit(EventList& v) {
    for (std::size_t i = 0; i < v.Entries().size(); ++i) {
        // Started afresh for each entry, since the last round left its suffix in label_: entry 1
        // of a Lever's onPull gets "Lever.onPull[1].target".
        Label();
        AppendIndex(i);
        label_ += ".target";
        v.Entries()[i].target.SetLabel(label_);
    }
}

void NameRefs(Component& component) {
    // One namer per thread, reused: naming a new object's fields allocates nothing once its labels are known.
    thread_local RefNamer namer;
    namer.Name(component);
}

}  // namespace Engine
