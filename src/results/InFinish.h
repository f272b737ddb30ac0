#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "platform/core/Component.h"
#include "platform/core/StaticReset.h"
#include "platform/data/FieldVisitor.h"
#include "platform/render/Button.h"
#include "platform/render/Text.h"
#include "platform/task/Task.h"
#include "results/FinishData.h"

namespace Game {

class LeaderBoardUI;
class SetNameDialog;

// The results screen on the results panel: counts the play's results up, ranks the score, asks for a
// nickname once, posts the score, and offers the leaderboard list and a restart.
class InFinish : public Engine::Component {
    AR_COMPONENT(InFinish)
  public:
    static constexpr float kCountUpSeconds = 3;
    static constexpr int kRestartDelayMs = 2000;

    Engine::Ref<LeaderBoardUI> leaderBoardUI;
    Engine::Ref<Engine::Text> numberOfDefeats;
    Engine::Ref<Engine::Text> highestCombo;
    Engine::Ref<Engine::Text> totalScore;
    Engine::Ref<Engine::Button> reStartBtn;
    Engine::Ref<Engine::Button> leaderBoardBtn;
    Engine::Ref<SetNameDialog> nameDialog;

    void Reflect(Engine::FieldVisitor& v) override;

    void Activity(const FinishData& finishData);
    const FinishData& Shown() const { return data_; }
    // True once a play's results have been handed over.
    bool WasShown() const { return shown_; }
    std::int64_t ShownAtFrame() const { return shownAtFrame_; }
    // The place the score took in the fetched table, once ranked.
    std::optional<std::int32_t> Place() const { return place_; }
    bool Posted() const { return posted_; }
    // True once the results sequence is over: the score posted, or it ended without a post (out of
    // the top places, or the leaderboard could not be reached). A play is finished from then on.
    bool ResultsEnded() const { return resultsEnded_; }

    // The label text for a value: {0} replaced by the value in plain decimal.
    static std::string Format(const std::string& format, std::int32_t value);

    // The restart: belongs to nothing, so it goes on after the stage (and this panel) is gone.
    static Engine::Task<> Restart();
    static bool Restarting() { return restarting; }

  protected:
    void Start() override;

  private:
    Engine::Task<> Results(FinishData d);

    static inline bool restarting = false;
    // A restart in progress lives beyond any scene; a fresh run of the game starts without one.
    static inline Engine::StaticReset resetRestarting{Engine::ResetScope::Process,
                                                      [] { restarting = false; }};

    FinishData data_;
    bool shown_ = false;
    std::int64_t shownAtFrame_ = -1;
    std::optional<std::int32_t> place_;
    bool posted_ = false;
    bool resultsEnded_ = false;
};

}  // namespace Game
