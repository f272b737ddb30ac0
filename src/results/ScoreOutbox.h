#pragma once
// ScoreOutbox: posted scores wait here until the leaderboard has taken them, so that none is lost to
// a service that is down, an answer that never arrives or a game that is closed meanwhile. Each entry
// (nickname, score, a random key of its own, the local time) is written durably to a file in the
// preferences folder before it is sent; a 2xx answer removes it, a 400 or 413 (the service will never
// take it) drops it with a log line, anything else keeps it for another try after a pause that
// doubles from 2 s to 5 min, on unscaled game time. Entries left by an earlier run are sent at once.
// The key travels as the form field "Key": the service stores it and takes a repeat without a second
// row, so a retry after a lost answer never counts a score twice.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/World.h"
#include "platform/net/HttpClient.h"

namespace Game {

class ScoreOutbox : public Engine::System {
  public:
    static constexpr const char* kFileName = "score-outbox.json";
    static constexpr double kFirstRetrySeconds = 2;
    static constexpr double kLongestRetrySeconds = 300;

    struct Entry {
        std::string Id;  // the nickname
        std::int32_t Score = 0;
        std::string Key;
        std::string Time;  // local time of the post, for whoever reads the file
        // Not stored: where it goes, when it may go next, and the exchange in flight.
        std::string uri;
        double due = 0;
        double backoff = kFirstRetrySeconds;
        std::shared_ptr<Engine::HttpOperation> sending;
    };

    // Reads the entries an earlier run left in `folder` (a broken file is set aside with a log line).
    ScoreOutbox(std::string folder, std::string defaultUri);
    ~ScoreOutbox() override;
    ScoreOutbox(const ScoreOutbox&) = delete;
    ScoreOutbox& operator=(const ScoreOutbox&) = delete;

    // The outbox created last and still alive; throws std::logic_error when there is none.
    static ScoreOutbox& Current();

    // Writes the entry to the file, then sends it at once. Throws when the file cannot be written
    // (the score is then not accepted, and the caller's failure reaches the log).
    void Post(const std::string& uri, const std::string& name, std::int32_t score);

    // Handles the answers that arrived and sends what is due. The World calls it after polling HTTP.
    void Pump();
    void AfterInput() override { Pump(); }

    const std::vector<Entry>& Entries() const { return entries_; }
    std::string FilePath() const;

    // A fresh 128-bit key written as a UUID, from the system's random source (never the game's seeded
    // one, so that posting never shifts a play).
    static std::string NewKey();

  private:
    void Load();
    void Save() const;
    void Send(Entry& e);
    double Now() const;

    std::string folder_;
    std::string defaultUri_;
    std::vector<Entry> entries_;
    ScoreOutbox* previous_ = nullptr;
};

}  // namespace Game
