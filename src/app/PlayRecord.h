#pragma once
// PlayRecord: what a replay needs to play a run again exactly: the build's version, the seed, the
// flags that change the game, the preferences the run started from, and every input event with its
// frame (the --input event format), bot presses included. A hash of the game state is kept for each
// second of play, so that a replay that drifts says where.
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/GameOptions.h"
#include "app/InputScript.h"

namespace Game {

struct PlayRecord {
    std::string version;
    std::uint64_t seed = 0;
    std::string stage = "level";
    std::optional<Status> phase;
    Engine::PlatformKind platform = Engine::PlatformKind::Desktop;
    std::map<std::string, std::string> prefs;  // the preferences as the run started
    std::vector<ScriptEvent> events;
    std::vector<std::uint64_t> hashes;  // one per second of frames: after frames 59, 119, ...
    std::int64_t frames = 0;            // frames run
    int plays = 0;                      // finished plays within those frames

    // The running build's version.
    static std::string BuildVersion();
    nlohmann::ordered_json ToJson() const;
    // Throws std::runtime_error naming the file and what is wrong; a file of another version is
    // refused with both versions named.
    static PlayRecord Load(const std::string& path);
    void Write(const std::string& path) const;
    // The file's text, ToJson().dump(1) and a newline, without building the JSON of the whole record.
    void WriteTo(std::ostream& out) const;
};

// One input event in the --input format.
nlohmann::ordered_json EventJson(const ScriptEvent& e);

// Keeps the newest `keep` files of a folder of saved plays and removes the rest (oldest first by name).
void PruneReplays(const std::string& folder, std::size_t keep);

}  // namespace Game
