#pragma once
// Engine debug log: info and error lines, kept in order so that tests and reports can read them.
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace Engine {

enum class LogLevel { Info, Error };

struct LogLine {
    LogLevel level;
    std::string text;
};

// A long run must not keep every line and sound play it ever made: records (the World's log lines,
// the audio device's plays) keep this many entries, then only count the rest.
constexpr std::size_t kRecordLimit = 1000000;

class Log {
  public:
    static void Info(const std::string& text);
    static void Error(const std::string& text);
    static const std::vector<LogLine>& Lines();
    static void Clear();
    // Where lines go besides the record (stderr by default; tests may silence it).
    static void SetEcho(bool echo);
};

}  // namespace Engine
