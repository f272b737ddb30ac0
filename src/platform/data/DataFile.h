#pragma once
// Reading data files: whole text files, JSON with the parser's error position, JSON pointers and the
// one error shape every data error uses: "<file>: <json pointer>: <what>".
#include <cstddef>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "platform/core/Object.h"

namespace Engine {

using Json = nlohmann::json;

// The whole file as bytes; SceneFault "<path>: cannot read ..." when it cannot be read.
std::string ReadTextFile(const std::string& path);
// Parses JSON text; invalid text is a SceneFault naming the file, the byte offset, line and column; a
// key given twice in one object is a SceneFault naming the file and the pointer of its second place.
Json ParseJsonText(const std::string& text, const std::string& file);
Json ParseJsonFile(const std::string& path);

// JSON pointer (RFC 6901) steps: "/objects" + "3" -> "/objects/3"; '~' and '/' in keys are escaped.
std::string PointerKey(const std::string& pointer, const std::string& key);
std::string PointerIndex(const std::string& pointer, std::size_t index);

// "<file>: <pointer>: <what>"; the document itself is shown as "/".
SceneFault DataFault(const std::string& file, const std::string& pointer, const std::string& what);
// "a string", "an array", ... for "expected X, got Y" messages.
std::string JsonKind(const Json& value);

}  // namespace Engine
