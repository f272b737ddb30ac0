#pragma once
// What the game's settings say about HTTP: whom to trust and how long and how much to wait for.
#include <cstdint>
#include <string>

namespace Engine {

struct HttpSettings {
    // A PEM file of the one CA to trust; empty trusts the system's CAs.
    std::string caFile;
    // A hung server must never hold a request for ever, nor a huge reply exhaust memory.
    int connectTimeoutMs = 10000;
    int totalTimeoutMs = 30000;
    std::int64_t maxResponseBytes = 1 << 20;
};

}  // namespace Engine
