// The whole play as one loop: the bot through every phase, recorded plays that replay exactly, and
// the loop end to end against the real leaderboard service on loopback.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/GameRunner.h"
#include "app/PlayRecord.h"
#include "harness/TestGame.h"
#include "platform/storage/Preferences.h"
#include "results/InFinish.h"
#include "results/ResultsTestSupport.h"
#include "results/SetNameDialog.h"
#include "stage/RunDemoV2.h"

namespace {

using Harness::TestGame;
using nlohmann::ordered_json;

// Frames a bot play may take at most (a play with the tutorial runs about 10,000).
constexpr int kPlayCap = 40000;

// Steps until the host has `plays` finished plays (or the cap).
void RunPlays(Game::GameHost& host, std::size_t plays) {
    for (int i = 0; i < kPlayCap * static_cast<int>(plays) && host.Plays().size() < plays; ++i)
        host.Step();
}

// What a replay must reproduce.
ordered_json Outcome(const ordered_json& report) {
    return {{"frame", report["frame"]}, {"counters", report["counters"]}, {"results", report["results"]},
            {"row", report["row"]},     {"player", report["player"]},     {"enemies", report["enemies"]},
            {"plays", report["plays"]}, {"stage", report["stage"]},       {"prefs", report["prefs"]}};
}

struct Recorded {
    std::string file;
    ordered_json report;
};

// A bot run of one play from a first launch, written to a record file.
Recorded RecordOnePlay(std::uint64_t seed, double accuracy, const std::string& folder) {
    Game::GameOptions o = Harness::HeadlessOptions(std::nullopt, seed);
    o.autoplay = accuracy;
    o.autoplayName = "Rec";
    o.plays = 1;
    TestGame g(o);
    RunPlays(g.host(), 1);
    EXPECT_EQ(g.host().Plays().size(), 1u) << "seed " << seed << " accuracy " << accuracy;
    const std::string file = folder + "/play-" + std::to_string(seed) + ".json";
    g.host().Record().Write(file);
    return {file, g.host().Report()};
}

ordered_json Replay(const std::string& file, std::optional<std::int64_t>* divergedAt = nullptr) {
    Game::GameOptions o = Harness::HeadlessOptions(std::nullopt);
    o.replayFile = file;
    std::vector<Game::ScriptEvent> script;
    const std::string prefs = Game::PrepareReplay(o, script);
    ordered_json report;
    {
        TestGame g(o);
        g.host().SetScript(std::move(script));
        g.host().ExpectHashes(o.expectedHashes);
        while (!g.host().Finished())
            g.host().Step();
        report = g.host().Report();
        if (divergedAt) *divergedAt = g.host().DivergedAt();
    }
    std::filesystem::remove_all(prefs);
    return report;
}

TEST(WholeLoop, RecordedBotPlaysReplayToTheSameReport) {
    NetTest::TempFolder dir;
    struct Case {
        std::uint64_t seed;
        double accuracy;
    };
    for (const Case c : {Case{1, 0.9}, Case{2, 0.75}, Case{3, 0.5}}) {
        SCOPED_TRACE("seed " + std::to_string(c.seed) + " accuracy " + std::to_string(c.accuracy));
        const Recorded rec = RecordOnePlay(c.seed, c.accuracy, dir.path().string());
        // The tutorial was entered by the bot, the play finished and its record was kept.
        EXPECT_EQ(rec.report["prefs"].value("TutorialFinish", ""), "Finish");
        std::optional<std::int64_t> diverged;
        const ordered_json replayed = Replay(rec.file, &diverged);
        EXPECT_EQ(Outcome(replayed), Outcome(rec.report));
        EXPECT_FALSE(diverged.has_value());
    }
}

TEST(WholeLoop, AReplayThatDriftsSaysAfterWhichFrameAndAForeignRecordIsRefused) {
    NetTest::TempFolder dir;
    const Recorded rec = RecordOnePlay(4, 0.9, dir.path().string());
    std::ifstream in(rec.file);
    nlohmann::json doc = nlohmann::json::parse(in);
    in.close();
    // One press of the battle taken away: the state hashes part from then on.
    auto& events = doc["events"];
    std::int64_t dropped = -1;
    for (std::size_t i = events.size(); i-- > 0;)
        if (events[i].contains("key") && events[i]["key"] != "Space" && events[i]["down"] == true &&
            events[i]["frame"].get<std::int64_t>() > 6000) {
            dropped = events[i]["frame"].get<std::int64_t>();
            events.erase(i);
            events.erase(i);  // its release, a frame later
            break;
        }
    ASSERT_GT(dropped, 0);
    const std::string drifted = dir / "drifted.json";
    std::ofstream(drifted) << doc.dump();
    std::optional<std::int64_t> diverged;
    Replay(drifted, &diverged);
    ASSERT_TRUE(diverged.has_value());
    EXPECT_GT(*diverged, dropped);
    EXPECT_LE(*diverged, dropped + 60);

    doc["version"] = "arrow-runner 0123abc";
    const std::string foreign = dir / "foreign.json";
    std::ofstream(foreign) << doc.dump();
    try {
        Game::PlayRecord::Load(foreign);
        FAIL() << "a record of another build was accepted";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("arrow-runner 0123abc"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find(Game::PlayRecord::BuildVersion()), std::string::npos)
            << e.what();
    }
}

TEST(WholeLoop, WithoutPlaysTheBotNeverRestartsAndWithoutANameItLeavesTheDialogAlone) {
    NetTest::TempFolder dir;
    ResultsTest::Service service(dir);
    Game::GameOptions o =
        ResultsTest::Options(service.Url(), service.Ca(), dir / "prefs", Game::Status::HitBoss);
    o.autoplay = 0.5;
    TestGame g(o);
    RunPlays(g.host(), 1);
    ASSERT_EQ(g.host().Plays().size(), 0u) << "the play waits on the nickname, so it is not finished";
    Game::InFinish* finish = Game::RunDemoV2::runDemo->UI_Finish.Get();
    ASSERT_TRUE(finish && finish->WasShown());
    EXPECT_TRUE(finish->nameDialog->gameObject().activeInHierarchy());
    g.RunSeconds(10);
    EXPECT_EQ(service.Store().Count(), 0);
    EXPECT_EQ(Game::RunDemoV2::runDemo->UI_Finish.Get(), finish) << "no restart was pressed";
}

// First launch with empty preferences → tutorial → run → battle → results → nickname → post → the
// name in the list → restart → the second play starts in Run with fresh counters.
TEST(WholeLoop, EndToEndAgainstTheLeaderboardService) {
    NetTest::TempFolder dir;
    ResultsTest::Service service(dir);
    Game::GameOptions o = ResultsTest::Options(service.Url(), service.Ca(), dir / "prefs", std::nullopt);
    o.autoplay = 0.9;  // this seed's pilot flies the whole run, so the play reaches the battle
    o.autoplayName = "LoopBot";
    o.plays = 2;
    TestGame g(o);
    EXPECT_EQ(Game::RunDemoV2::status, Game::Status::Tutorial);
    RunPlays(g.host(), 1);
    ASSERT_EQ(g.host().Plays().size(), 1u);
    const Game::FinishedPlay first = g.host().Plays()[0];
    EXPECT_TRUE(first.posted);
    EXPECT_EQ(first.place, 1);
    EXPECT_GT(first.EnemyDefeats, 0);
    EXPECT_GT(first.totalScore, 0);
    ASSERT_EQ(service.Store().Count(), 1);
    EXPECT_EQ(service.Store().Top(1)[0].name, "LoopBot");
    EXPECT_EQ(service.Store().Top(1)[0].score, first.totalScore);
    EXPECT_EQ(Engine::Preferences::Current().GetString("TutorialFinish"), "Finish");

    // The list, opened before the bot restarts, shows the posted name.
    ASSERT_TRUE(g.Click("leaderBoardBtn"));
    g.RunFrames(10);
    const ordered_json list = g.host().Report()["leaderboardList"];
    ASSERT_FALSE(list["rows"].empty()) << list.dump();
    EXPECT_EQ(list["rows"][0][1], "LoopBot");

    // The bot restarts; the next play starts in Run, counters back at zero.
    for (int i = 0; i < 1200 && !(Game::RunDemoV2::runDemo && Game::RunDemoV2::status == Game::Status::Run &&
                                  !Game::RunDemoV2::runDemo->UI_Finish->WasShown());
         ++i)
        g.RunFrames(1);
    ASSERT_TRUE(Game::RunDemoV2::runDemo);
    EXPECT_EQ(Game::RunDemoV2::status, Game::Status::Run);
    const ordered_json r = g.host().Report();
    EXPECT_EQ(r["counters"]["EnemyDefeats"], 0);
    EXPECT_EQ(r["counters"]["TotlaScore"], 0);
    EXPECT_EQ(r["counters"]["MostHightCombo"], 0);
    EXPECT_EQ(r["stage"]["GetItem"], 0);
    EXPECT_FALSE(r["tutorial"]["shown"].get<bool>());
    // The second play finishes too and the run ends there, every play kept in replays/.
    RunPlays(g.host(), 2);
    EXPECT_EQ(g.host().Plays().size(), 2u);
    EXPECT_TRUE(g.host().Finished());
    std::size_t kept = 0;
    for (const auto& f : std::filesystem::directory_iterator(g.host().ReplayFolder()))
        kept += f.path().extension() == ".json";
    EXPECT_EQ(kept, 2u);
}

TEST(WholeLoop, OnlyTheLastTwentyPlaysAreKept) {
    NetTest::TempFolder dir;
    const std::string folder = dir / "replays";
    std::filesystem::create_directories(folder);
    for (int i = 0; i < 25; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "/play-20260101-000000-%06d.json", i);
        std::ofstream(folder + name) << "{}";
    }
    Game::PruneReplays(folder, Game::GameHost::kKeptReplays);
    std::vector<std::string> left;
    for (const auto& f : std::filesystem::directory_iterator(folder))
        left.push_back(f.path().filename().string());
    std::sort(left.begin(), left.end());
    ASSERT_EQ(left.size(), 20u);
    EXPECT_EQ(left.front(), "play-20260101-000000-000005.json");
}

}  // namespace
