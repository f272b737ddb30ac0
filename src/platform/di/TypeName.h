#pragma once
// TypeName<T>(): a readable name of a type for error messages: a component's own name (kTypeName),
// else the compiler's name without namespaces.
#include <string>
#include <typeinfo>

namespace Engine {

std::string DemangledTypeName(const char* mangled);

template <class T>
std::string TypeName() {
    if constexpr (requires { T::kTypeName; })
        return T::kTypeName;
    else
        return DemangledTypeName(typeid(T).name());
}

}  // namespace Engine
