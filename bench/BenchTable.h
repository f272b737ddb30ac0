#pragma once
// The one table the bench prints: a figure, its value, and what it is measured beside.
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

namespace Bench {

// printf into a std::string.
inline std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
inline std::string Format(const char* format, ...) {
    char buffer[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return buffer;
}

class BenchTable {
  public:
    void Add(std::string figure, std::string value, std::string beside = "") {
        rows_.push_back({std::move(figure), std::move(value), std::move(beside)});
        // Long runs: show progress on stderr, the table stays whole on stdout.
        std::fprintf(stderr, "  %s: %s\n", rows_.back().figure.c_str(), rows_.back().value.c_str());
    }
    void Print() const {
        std::printf("| figure | value | beside |\n|---|---|---|\n");
        for (const Row& r : rows_)
            std::printf("| %s | %s | %s |\n", r.figure.c_str(), r.value.c_str(), r.beside.c_str());
    }

  private:
    struct Row {
        std::string figure, value, beside;
    };
    std::vector<Row> rows_;
};

}  // namespace Bench
