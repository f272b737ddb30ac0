/*
 * Shortens a compiler's type name for messages, keeping the name as given when demangling fails.
 */
#include "platform/di/TypeName.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

namespace Engine {

std::string DemangledTypeName(const char* mangled) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> text(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                std::free);
    std::string name = status == 0 && text ? text.get() : mangled;
    // "Game::TutorialManager" reads as "TutorialManager"; template arguments keep their namespaces.
    const auto open = name.find('<');
    // Searching back from the first '<' turns "A::Box<B::C>" into "Box<B::C>"; searching from the
    // end would leave "C>".
    const auto colon = name.rfind("::", open == std::string::npos ? std::string::npos : open);
    if (colon != std::string::npos) name.erase(0, colon + 2);
    return name;
}

}  // namespace Engine
