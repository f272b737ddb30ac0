// The results screen in the real stage against the shipped service on loopback: the count-up, the
// ranking into the top 50, the nickname dialog, the post, the leaderboard list and the restart.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "frame/MessageUI.h"
#include "frame/TransitionUI.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/render/InputField.h"
#include "platform/storage/Preferences.h"
#include "results/InFinish.h"
#include "results/LeaderBoardManager.h"
#include "results/LeaderBoardUI.h"
#include "results/ResultsTestSupport.h"
#include "results/ScoreOutbox.h"
#include "results/SetNameDialog.h"
#include "runner/RunPlayer.h"
#include "stage/RunDemoV2.h"

namespace {

using Game::InFinish;
using Harness::TestGame;
using NetTest::TempFolder;
using ResultsTest::Service;

// Ends a play through the stage controller, runs frames and compares the game's JSON report, its
// messages and the service's score store. Handing over the results only shows the panel; ranking
// and posting come with the frames that follow, and one frame is enough for a post to reach the
// store here. A stored nickname decides the path: with one the score is posted at once, without
// one the dialog has to be confirmed first. For that reason preferences are written before the
// game is built.
constexpr const char* kPosted = "進入50名內,已將紀錄送進排行榜";

InFinish& Panel() {
    return *Game::RunDemoV2::runDemo->UI_Finish;
}

// The play ends: the stage controller shows the panel with these results.
void EndPlay(std::int32_t defeats, std::int32_t combo, std::int32_t score) {
    Game::RunDemoV2::runDemo->UISwichUI_Finish(Game::FinishData{defeats, combo, score});
}

// Compared as a whole list, so a message too many fails a test as surely as a missing one.
std::vector<std::string> Messages() {
    return Game::MessageUI::spawned;
}

// The game is declared last and so destroyed first, while its service and folder still exist. It
// is held by pointer because the preferences must be written before it starts.
struct Game_ {
    TempFolder dir;
    Service service{dir};
    std::unique_ptr<TestGame> g;
    explicit Game_(const std::string& storedName = {}) {
        // A player who reaches the results has been through the tutorial: a reload starts in Run.
        Engine::Preferences(dir / "prefs").SetString("TutorialFinish", "Finish");
        // The key must be spelled exactly like this: the game looks the nickname up under it. With
        // an empty argument nothing is stored and the name dialog will appear.
        if (!storedName.empty()) Engine::Preferences(dir / "prefs").SetString("palyerName", storedName);
        g = std::make_unique<TestGame>(ResultsTest::Options(service.Url(), service.Ca(), dir / "prefs"));
    }
    nlohmann::ordered_json Report() { return g->host().Report(); }
};

TEST(ResultsScreen, TheTopFiftyIsPostedAndAnnouncedThePlaceAfterItIsNot) {
    struct Case {
        int higherRows;
        int place;
        bool posted;
    };
    // Every seeded row scores 1000 against 300 for the play. With 49 of them the place is 50, the
    // last that is posted; with 50 it is 51 and nothing is sent; with none it is 1.
    for (const Case c : {Case{49, 50, true}, Case{50, 51, false}, Case{0, 1, true}}) {
        SCOPED_TRACE(c.place);
        TempFolder dir;
        {
            // The inner scope closes this store before the service opens the same database.
            auto store = LeaderboardService::OpenScoreStore(dir / "scores.db", 0);
            std::vector<LeaderboardService::PendingPost> rows;
            for (int i = 0; i < c.higherRows; ++i)
                rows.push_back({"p" + std::to_string(i), 1000});
            ASSERT_EQ(store->AddBatch(rows), "");
        }
        Service service(dir);
        Engine::Preferences(dir / "prefs").SetString("palyerName", "Stored");
        TestGame g(ResultsTest::Options(service.Url(), service.Ca(), dir / "prefs"));
        EndPlay(1, 2, 300);
        g.RunFrames(1);
        const auto r = g.host().Report();
        EXPECT_EQ(r["results"]["place"], c.place);
        EXPECT_EQ(r["results"]["posted"], c.posted);
        EXPECT_EQ(r["nameDialog"]["shown"], false);  // a stored nickname: no dialog
        EXPECT_EQ(Messages(), c.posted ? std::vector<std::string>{kPosted} : std::vector<std::string>{});
        EXPECT_EQ(service.Store().Count(), c.higherRows + (c.posted ? 1 : 0));
        if (c.posted) {
            // Rows come highest first, so the new score of 300 is the last one.
            EXPECT_EQ(service.Store().Top(100).back().name, "Stored");
        }
    }
}

TEST(ResultsScreen, TheThreeCountsFinishTogetherAtThreeSeconds) {
    Game_ t("A");
    TestGame& g = *t.g;
    EndPlay(3, 17, 123456);
    const auto shownAt = t.Report()["results"]["shownAtFrame"].get<std::int64_t>();
    EXPECT_EQ(shownAt, g.host().frame() - 0);  // handed over in this frame, before it ran
    g.RunFrames(1);
    // With the frame before, about 2.92 s have passed, so the total must still be short of its
    // end. Another 0.15 s takes it past three seconds. Only the large total is checked early,
    // since a count as small as 3 could already read as finished.
    g.RunSeconds(2.9);
    auto labels = t.Report()["results"]["labels"];
    EXPECT_NE(labels[2], "總分數 : 123456");
    g.RunSeconds(0.15);
    labels = t.Report()["results"]["labels"];
    EXPECT_EQ(labels, nlohmann::ordered_json({"擊敗數量 : 3", "最高Combo : 17", "總分數 : 123456"}));
}

// Zero is a real result: on an empty leaderboard it takes first place and is posted.
TEST(ResultsScreen, AllZeroResultsStillRank) {
    Game_ t("A");
    EndPlay(0, 0, 0);
    t.g->RunSeconds(3.1);
    const auto r = t.Report()["results"];
    EXPECT_EQ(r["labels"], nlohmann::ordered_json({"擊敗數量 : 0", "最高Combo : 0", "總分數 : 0"}));
    EXPECT_EQ(r["place"], 1);
    EXPECT_EQ(r["posted"], true);
}

TEST(ResultsScreen, WithoutATableTheRankingFailsIntoTheLogAndNothingElseHappens) {
    TempFolder dir;
    // The start-up fetch cannot connect, so ranking has no table to work on.
    NetTest::RawPort refused(false);
    TestGame g(ResultsTest::Options(refused.Url(), "", dir / "prefs"));
    EndPlay(1, 1, 10);
    g.RunSeconds(3.1);
    const auto r = g.host().Report();
    EXPECT_TRUE(ResultsTest::Logged(g, "no table has been fetched yet"));
    // A null place means the ranking gave no result. No dialog or message follows, but the labels
    // still count up, as they do not depend on it.
    EXPECT_TRUE(r["results"]["place"].is_null());
    EXPECT_EQ(r["results"]["posted"], false);
    EXPECT_EQ(r["nameDialog"]["shown"], false);
    EXPECT_TRUE(r["messages"].empty());
    EXPECT_EQ(r["results"]["labels"][2], "總分數 : 10");  // the count-up ran to its end
}

TEST(ResultsScreen, TheNicknameIsCheckedInUtf16UnitsAndTheTypedOneIsPosted) {
    struct Case {
        std::string typed;
        const char* message;  // null: accepted
    };
    std::string twelveChinese, emoji6, emoji7;
    for (int i = 0; i < 12; ++i)
        twelveChinese += "小";
    // This character takes four bytes in UTF-8 and two units in UTF-16. Six of them make 12 units,
    // just within the limit; a seventh makes 14 and is refused. A Chinese character here is one
    // unit, so twelve pass although they fill 36 bytes.
    for (int i = 0; i < 6; ++i)
        emoji6 += "\xF0\x9F\x98\x80";
    emoji7 = emoji6 + "\xF0\x9F\x98\x80";
    // The limit is 12 units: twelve letters pass and thirteen do not. A name of two spaces is
    // accepted, so blanks are not trimmed before the check for an empty name.
    const std::vector<Case> cases = {
        {"", "暱稱不能為空"},      {"abcdefghijklm", "暱稱過長"},
        {emoji7, "暱稱過長"},      {twelveChinese + "小", "暱稱過長"},
        {"abcdefghijkl", nullptr}, {twelveChinese, nullptr},
        {emoji6, nullptr},         {"  ", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Starts without a stored nickname each time, since an accepted name is saved and would
        // suppress the next dialog.
        Game_ t;
        TestGame& g = *t.g;
        EndPlay(1, 1, 50);
        g.RunFrames(1);
        ASSERT_EQ(t.Report()["nameDialog"]["shown"], true);
        ASSERT_NE(Engine::InputField::Focused(), nullptr);  // the field has the keyboard at once
        // The text needs a frame to enter the field before the button is clicked, and the click
        // needs another for its result to show.
        g.input().QueueText(c.typed);
        g.RunFrames(1);
        ASSERT_TRUE(g.Click("confirmButton"));
        g.RunFrames(1);
        const auto r = t.Report();
        if (c.message) {
            EXPECT_EQ(Messages(), std::vector<std::string>{c.message});
            // A refused name leaves the dialog open for another try, with nothing sent.
            EXPECT_EQ(r["nameDialog"]["shown"], true);
            EXPECT_EQ(r["results"]["posted"], false);
            EXPECT_EQ(t.service.Store().Count(), 0);
            continue;
        }
        EXPECT_EQ(r["nameDialog"]["shown"], false);
        EXPECT_EQ(r["results"]["posted"], true);
        EXPECT_TRUE(ResultsTest::Logged(g, "Activity"));
        EXPECT_EQ(Messages(), std::vector<std::string>{kPosted});
        ASSERT_EQ(t.service.Store().Count(), 1);
        EXPECT_EQ(t.service.Store().Top(1)[0].name, c.typed);
        std::string stored;
        // The accepted name is also saved, so a later play can post without asking.
        EXPECT_TRUE(Game::LeaderBoardManager::instance->CheckNameIfSet(stored));
        EXPECT_EQ(stored, c.typed);
    }
}

TEST(ResultsScreen, ReturnConfirmsAndTypingNeverEntersABattleCommand) {
    Game_ t;
    TestGame& g = *t.g;
    EndPlay(1, 1, 50);
    g.RunFrames(1);
    // One keystroke arrives both as a key and as text. While the field has the focus, the text
    // goes into it and the game must not see the key.
    g.input().QueueKey(Engine::KeyCode::W, true);
    g.input().QueueText("w");
    g.RunFrames(1);
    EXPECT_FALSE(Engine::Input::GetKeyDown(Engine::KeyCode::W));
    g.input().QueueKey(Engine::KeyCode::W, false);
    // Return takes the place of a click on the confirm button.
    g.input().QueueKey(Engine::KeyCode::Return, true);
    g.RunFrames(1);
    g.input().QueueKey(Engine::KeyCode::Return, false);
    g.RunFrames(1);
    EXPECT_EQ(t.Report()["results"]["posted"], true);
    EXPECT_EQ(t.service.Store().Top(1)[0].name, "w");
    EXPECT_EQ(Engine::InputField::Focused(), nullptr);  // the hidden dialog gave the keyboard back
}

TEST(ResultsScreen, TheListKeepsTheOrderReceivedAndOpeningAgainReplacesTheRows) {
    TempFolder dir;
    const auto cert = NetTest::MakeCert(dir, "canned");
    NetTest::CannedTlsServer server(cert);
    // Deliberately not in score order: the list numbers rows as they arrive, so B with 200 stays
    // first.
    server.Answer(200, "B,200,A,300");
    Engine::Preferences(dir / "prefs").SetString("palyerName", "A");
    TestGame g(ResultsTest::Options(server.Url(), cert.cert, dir / "prefs"));
    EndPlay(1, 1, 300);
    g.RunFrames(1);
    ASSERT_TRUE(g.Click("leaderBoardBtn"));
    g.RunFrames(1);
    auto list = g.host().Report()["leaderboardList"];
    EXPECT_EQ(list["shown"], true);
    EXPECT_EQ(list["rows"], nlohmann::ordered_json::parse(R"([[1, "B", 200], [2, "A", 300]])"));
    auto* ui = Panel().leaderBoardUI.Get();
    const auto rows = ui->leaderItemParent->Children();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_FALSE(rows[0]->gameObject().GetComponent<Game::LeaderItem>()->IsOwn());
    EXPECT_TRUE(rows[1]->gameObject().GetComponent<Game::LeaderItem>()->IsOwn());  // A with 300

    // A different answer shows that opening the list fetches again and drops the old rows.
    server.Answer(200, "C,9");
    ASSERT_TRUE(g.Click("closeButton"));
    EXPECT_EQ(g.host().Report()["leaderboardList"]["shown"], false);
    ASSERT_TRUE(g.Click("leaderBoardBtn"));
    g.RunFrames(1);
    EXPECT_EQ(g.host().Report()["leaderboardList"]["rows"],
              nlohmann::ordered_json::parse(R"([[1, "C", 9]])"));

    // Two openings before the first fetch completes list the table once, not twice.
    server.Answer(200, "D,1,E,2");
    // No frame runs between the two calls, so the second opening comes before the first has its
    // rows. Four rows would mean both had filled the list.
    ui->SetActivity();
    ui->SetActivity();
    g.RunFrames(2);
    EXPECT_EQ(g.host().Report()["leaderboardList"]["rows"].size(), 2u);

    // A failed fetch leaves the panel open and empty, and it still closes.
    server.Answer(500, "down");
    ASSERT_TRUE(g.Click("leaderBoardBtn"));
    g.RunFrames(2);
    list = g.host().Report()["leaderboardList"];
    EXPECT_EQ(list["shown"], true);
    // The rows shown before are gone too, so a failed fetch does not leave an outdated table on
    // view.
    EXPECT_TRUE(list["rows"].empty());
    EXPECT_TRUE(ResultsTest::Logged(g, "leaderboard list: leaderboard: the fetch failed: HTTP status 500"));
    EXPECT_TRUE(g.Click("closeButton"));
    EXPECT_EQ(g.host().Report()["leaderboardList"]["shown"], false);
}

TEST(ResultsScreen, TheRestartWaitsTwoSecondsAndStartsAFreshPlay) {
    Game_ t("Keep");
    TestGame& g = *t.g;
    // These values are static and would outlive the stage. They are set to something other than
    // their starting state so that the reset can be seen.
    Game::HitManager::Combo = 4;
    Game::HitManager::TotlaScore = 120;
    Game::RunPlayer::PlayerDead = true;
    Game::RunPlayer::Skill = {"Skill1"};
    EndPlay(2, 4, 120);
    g.RunFrames(1);
    ASSERT_TRUE(g.Click("reStartBtn"));
    ASSERT_TRUE(g.Click("reStartBtn"));  // a second click while the cover closes: ignored
    // A value of -1 means the event has not been seen yet.
    std::int64_t unloadedAt = -1, runAt = -1, loadedAt = -1;
    // Stops after six seconds' worth of frames, so a restart that never completes fails the checks
    // below instead of hanging.
    for (int i = 0; i < 60 * 6 && loadedAt < 0; ++i) {
        g.RunFrames(1);
        const bool hasStage = g.world().GetSceneByBuildIndex(1) != nullptr;
        if (!hasStage && unloadedAt < 0) unloadedAt = Engine::Time::frameCount();
        if (runAt < 0 && ResultsTest::CountLogged(g, "Run") > 0) {
            runAt = Engine::Time::frameCount();
            // The phase is set, and the play's state put back, at the frame point: the stage loads at
            // the end of this frame, after them.
            EXPECT_EQ(Game::RunDemoV2::status, Game::Status::Run);
            EXPECT_EQ(Game::HitManager::TotlaScore, 0);
            EXPECT_FALSE(Game::RunPlayer::PlayerDead);
            EXPECT_TRUE(Game::RunPlayer::Skill.empty());
        }
        // Waits for the Run phase first, because the old stage is still present in the early
        // frames and would be taken for the new one.
        if (runAt >= 0 && hasStage) loadedAt = Engine::Time::frameCount();
    }
    ASSERT_GE(unloadedAt, 0);
    ASSERT_GE(runAt, 0);
    ASSERT_GE(loadedAt, 0);
    // Two seconds are 120 frames; one frame less is allowed, as both moments are only noticed
    // between frames.
    EXPECT_GE((runAt - unloadedAt) / 60.0, 2.0 - 1.0 / 60);
    // A second restart from the extra click would have logged this line twice.
    EXPECT_EQ(ResultsTest::CountLogged(g, "Run"), 1);
    g.RunSeconds(1.5);
    const auto r = t.Report();
    EXPECT_EQ(r["phase"], "Run");
    EXPECT_EQ(r["results"]["shown"], false);
    EXPECT_EQ(r["counters"]["Combo"], 0);
    EXPECT_FLOAT_EQ(Engine::Time::timeScale(), 1.0f);
    std::string name;
    // The nickname lives in the preferences, so unlike the play's counters it survives the
    // restart.
    EXPECT_TRUE(Game::LeaderBoardManager::instance->CheckNameIfSet(name));
    EXPECT_EQ(name, "Keep");
    // The opening transition ends the restart; a new one may start after it.
    for (int i = 0; i < 300 && Game::InFinish::Restarting(); ++i)
        g.RunFrames(1);
    EXPECT_FALSE(Game::InFinish::Restarting());
    EXPECT_FALSE(Game::TransitionUI::instance->_animation->IsPlaying());
}

TEST(ResultsScreen, ARestartUnderTheOpenNameDialogEndsTheResultsQuietly) {
    Game_ t;
    TestGame& g = *t.g;
    EndPlay(1, 1, 50);
    g.RunFrames(1);
    ASSERT_EQ(t.Report()["nameDialog"]["shown"], true);
    ASSERT_TRUE(g.Click("reStartBtn"));
    // Long enough for the two-second wait and the reload of the stage.
    g.RunSeconds(4);
    const auto r = t.Report();
    EXPECT_EQ(r["phase"], "Run");
    EXPECT_TRUE(r["messages"].empty());
    // The score was waiting for a name when the stage went away. It must be neither sent nor kept
    // for sending later.
    EXPECT_TRUE(r["outbox"].empty());
    EXPECT_EQ(t.service.Store().Count(), 0);
    // Abandoning the open dialog must not surface as an error in the log.
    for (const auto& l : g.world().logLines())
        EXPECT_NE(l.level, Engine::LogLevel::Error) << l.text;
}

TEST(ResultsScreen, ATextEventWithoutAFocusedFieldIsLoggedAndIgnored) {
    Game_ t("A");
    // The event is due in the current frame. With a nickname stored and no results shown, no field
    // is there to take it.
    t.g->host().SetScript({Game::ScriptEvent{Game::ScriptEvent::Kind::Text, t.g->host().frame()}});
    t.g->RunFrames(1);
    EXPECT_TRUE(ResultsTest::Logged(*t.g, "input: no text field has the focus for the text at frame"));
}

}  // namespace

namespace {

// Maps two opposite corners to the screen and takes the smaller coordinate and the absolute size,
// so a mirrored axis still gives a positive width and height. This is exact only for transforms
// without rotation or shear.
Engine::Rect ScreenBounds(const Engine::Transform& t) {
    const Engine::Rect r = t.LocalRect();
    const Engine::Affine2D m = t.LocalToWorld();
    const Engine::Vector2 a = m.Apply({r.x, r.y}), b = m.Apply({r.x + r.width, r.y + r.height});
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y)};
}

// The comparisons are strict, so touching edges do not count. A rectangle from 0 to 10 and one
// starting at 10 are apart, because 10 < 10 is false.
bool Overlap(const Engine::Rect& a, const Engine::Rect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

}  // namespace

// The floating messages of the results screen are read beside the panel and the nickname card,
// never over their titles, for as long as they rise.
TEST(ResultsScreen, MessagesStayClearOfThePanelAndTheNameCard) {
    // With a stored nickname the message appears in the first frame, and the card is measured
    // although its dialog is not shown.
    Game_ s("Stored");
    EndPlay(1, 2, 300);
    s.g->RunFrames(1);
    auto* point = Engine::GameObject::Find("MessagePoint");
    ASSERT_TRUE(point && point->transform().childCount() > 0);
    // Held by reference and measured again in each round as it rises, so it must still exist at
    // the last check, about three seconds later. The panel and the card are measured just once.
    const Engine::Transform& message = *point->transform().GetChild(0);
    const Engine::Rect panel =
        ScreenBounds(*Engine::GameObject::Find("UI_Finish")->transform().Find("Panel"));
    const Engine::Rect card =
        ScreenBounds(*Engine::GameObject::Find("UI_Finish")->transform().Find("NameDialog/Card"));
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FALSE(Overlap(ScreenBounds(message), panel));
        EXPECT_FALSE(Overlap(ScreenBounds(message), card));
        s.g->RunSeconds(1);
    }
}
