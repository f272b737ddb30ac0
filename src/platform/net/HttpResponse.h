#pragma once
#include <string>

#include "platform/core/Utf8.h"

namespace Engine {

// The outcome of one HTTP exchange.
struct HttpResponse {
    bool ok = false;    // the exchange completed with a 2xx status
    long status = 0;    // the HTTP status, 0 when no answer arrived
    std::string body;   // the bytes received (also on an error status)
    std::string error;  // why it failed; empty when ok

    // The body read as UTF-8 text: ill-formed bytes become U+FFFD.
    std::string Text() const { return Utf8::ToValid(body); }
};

}  // namespace Engine
