#pragma once
// What the service accepts in a posted score. Each check gives the value to store, or a one-line
// reason that goes back to the client with a 400.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace LeaderboardService {

// Longest nickname, in UTF-16 code units (the game's name dialog counts the same way).
constexpr int kMaxNameUnits = 12;

// "Id": well-formed UTF-8 of 1 to 12 UTF-16 units without control characters. A comma is stored as
// the full-width comma "，", since the table travels as comma-separated fields.
std::optional<std::string> CheckName(std::string_view id, std::string& reason);

// "Key": the client's idempotency key, 1 to 64 characters of ASCII letters, digits and '-'.
std::optional<std::string> CheckKey(std::string_view key, std::string& reason);

// "Score": a decimal 32-bit integer of 0 or more, digits only.
std::optional<std::int32_t> CheckScore(std::string_view text, std::string& reason);

}  // namespace LeaderboardService
