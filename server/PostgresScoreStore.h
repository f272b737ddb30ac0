#pragma once
// PostgresScoreStore: one table shared by several service instances. Each batch is one transaction;
// the post rate per address is counted in the database under an advisory lock per address, so every
// instance sees the same count. Committed rows are announced with NOTIFY, so each instance keeps its
// table current without reading it again.
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ScoreStore.h"

namespace LeaderboardService {

class PostgresScoreStore : public ScoreStore {
  public:
    PostgresScoreStore(const std::string& uri, int postsPerMinute);
    ~PostgresScoreStore() override;

    std::string AddBatch(std::vector<PendingPost>& batch) override;
    std::chrono::steady_clock::duration LastCommit() const override { return lastCommit_; }
    std::vector<ScoreRow> Top(int limit) override;
    std::int64_t Count() override;
    void Watch(std::function<void(const std::vector<ScoreRow>&)> listener,
               std::function<void()> resync) override;
    std::string Describe() const override { return shown_; }

  private:
    void Listen();

    std::string uri_;
    std::string shown_;  // the address without user and password, for messages
    int postsPerMinute_;
    std::mutex mutex_;
    struct Links;  // the library's connections
    std::unique_ptr<Links> links_;
    std::chrono::steady_clock::time_point lastSweep_{};
    std::chrono::steady_clock::duration lastCommit_{};
    std::function<void(const std::vector<ScoreRow>&)> listener_;
    std::function<void()> resync_;
    std::atomic<bool> stop_{false};
    std::thread listenThread_;
};

// Rows travel in notifications as lines "id,score,name" (names hold no line breaks).
std::string EncodeRows(const std::vector<ScoreRow>& rows);
std::vector<ScoreRow> DecodeRows(const std::string& payload);
// A PostgreSQL array literal of text ({"a","b\"c",NULL}): a null pointer is a NULL element.
std::string TextArray(const std::vector<const std::string*>& items);
std::string TextArray(const std::vector<std::string>& items);

}  // namespace LeaderboardService
