#pragma once
// Intern: one shared copy of each distinct text, kept for the life of the process. For names that
// many objects carry and nobody edits (the labels of Ref fields, asset paths): a new object takes a
// pointer instead of a copy of its own.
#include <string>
#include <string_view>

namespace Engine {

// The same reference for equal texts; looking up a text already kept allocates nothing.
const std::string& Intern(std::string_view text);

}  // namespace Engine
