#pragma once
#include <cstdint>
#include <string>
#include <utility>

namespace Game {

// One leaderboard row: a nickname as received and its score.
class Player {
  public:
    Player(std::string name, std::int32_t score) : name(std::move(name)), score(score) {}

    const std::string& Name() const { return name; }
    std::int32_t Score() const { return score; }

  private:
    std::string name;
    std::int32_t score;
};

}  // namespace Game
