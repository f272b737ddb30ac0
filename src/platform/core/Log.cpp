/*
 * Writes each line to the current World's record and, while that World's echo is on, to stderr.
 * Record and echo switch both belong to the World, so Clear and SetEcho act on the current one
 * alone.
 */
#include "platform/core/Log.h"

#include <cstdio>

#include "platform/core/World.h"

namespace Engine {

namespace {
void Write(LogLevel level, const std::string& text) {
    bool echo = true;
    // With no World yet, the line is still printed.
    if (World::HasCurrent()) {
        World::Current().AddLogLine({level, text});
        echo = World::Current().logEcho;
    }
    if (echo) std::fprintf(stderr, "%s%s\n", level == LogLevel::Error ? "error: " : "", text.c_str());
}
}  // namespace

void Log::Info(const std::string& text) {
    Write(LogLevel::Info, text);
}
void Log::Error(const std::string& text) {
    Write(LogLevel::Error, text);
}

const std::vector<LogLine>& Log::Lines() {
    return World::Current().logLines();
}
void Log::Clear() {
    World::Current().logLines().clear();
}
void Log::SetEcho(bool echo) {
    World::Current().logEcho = echo;
}

}  // namespace Engine
