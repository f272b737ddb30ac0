// The headless driver as a demo or acceptance run uses it: flags, input file, report.
#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <vector>

#include "app/GameHost.h"
#include "app/InputScript.h"
#include "harness/TestGame.h"
#include "platform/input/Input.h"

namespace fs = std::filesystem;

namespace {

// The folder is named after the random seed and the running test, so a test may hold only one: a
// second would get the same path and wipe the first one's files.
struct TempDir {
    fs::path path;
    TempDir() {
        path = fs::temp_directory_path() /
               ("arrow-driver-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an earlier run that ended early may have left, so each test starts with an
        // empty folder.
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~TempDir() { fs::remove_all(path); }
    std::string Write(const std::string& name, const std::string& text) const {
        // The stream is a temporary that closes at the end of this statement, so the text is on
        // disk before the path goes to another process.
        std::ofstream(path / name) << text;
        return (path / name).string();
    }
};

// Starts the game as a process of its own through the shell, which splits the argument string into
// flags. Error output is captured only when both errors and dir are given; with either one absent
// it is discarded. Returns the exit code, or -1 if the process did not end by a normal exit.
int RunGame(const std::string& args, std::string* errors = nullptr, const TempDir* dir = nullptr) {
    std::string cmd = std::string(AR_RUNNER_EXE) + " " + args;
    std::string errFile;
    if (errors && dir) {
        // Every call with the same folder writes to this one file, so the text is read back before
        // the next call replaces it.
        errFile = (dir->path / "stderr.txt").string();
        cmd += " 2>" + errFile;
    } else {
        cmd += " 2>/dev/null";
    }
    const int status = std::system((cmd + " >/dev/null").c_str());
    if (errors && dir) {
        std::ifstream in(errFile);
        std::stringstream ss;
        ss << in.rdbuf();
        *errors = ss.str();
    }
    // The value from std::system is a wait status and not the exit code; the code may be taken out
    // of it only after a normal exit.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A missing or empty report makes the parser throw, so the test fails here and does not go on with
// empty values.
nlohmann::json ReadJson(const fs::path& p) {
    std::ifstream in(p);
    return nlohmann::json::parse(in);
}

}  // namespace

TEST(HeadlessDriver, ScriptedKeysAreJudgedAndReported) {
    TempDir dir;
    // A wrong key at frame 10 is certain to be judged: the report shows a reset combo and a full row.
    const std::string input = dir.Write("in.json", R"([{"frame": 10, "key": "W", "down": true},
        {"frame": 11, "key": "W", "down": false}, {"frame": 20, "mouse": [960, 540], "down": true},
        {"frame": 24, "mouse": [1060, 541], "down": false}, {"frame": 40, "click": "up"}])");
    const auto report = dir.path / "report.json";
    // This must hold before going on, because without a successful run there is no report to read.
    ASSERT_EQ(RunGame("--headless --seed 7 --phase HitBoss --frames 90 --input " + input + " --report " +
                      report.string()),
              0);
    const auto r = ReadJson(report);
    EXPECT_EQ(r["frame"], 90);
    EXPECT_EQ(r["phase"], "HitBoss");
    ASSERT_EQ(r["row"].size(), 10u);
    // After an advance the exit slot keeps the cleared front and the entry slot the newest arrow.
    EXPECT_FALSE(r["row"][0]["ArrowDriect"].get<std::string>().empty());
    EXPECT_EQ(r["row"][9]["ArrowDriect"], r["row"][8]["ArrowDriect"]);
    for (const char* k : {"Combo", "MostHightCombo", "EnemyDefeats", "TotlaScore", "EnemyAtk_Time"})
        EXPECT_TRUE(r["counters"].contains(k)) << k;
    // The script makes three entries, the key, the mouse drag and the click, so no combo can be
    // higher than 3.
    EXPECT_LE(r["counters"]["MostHightCombo"].get<int>(), 3);
    EXPECT_TRUE(r["log"].is_array());
}

TEST(HeadlessDriver, SameSeedSameRun) {
    TempDir dir;
    // Two separate files, so the second run can't overwrite the first result before they are
    // compared.
    const auto a = dir.path / "a.json", b = dir.path / "b.json";
    ASSERT_EQ(RunGame("--headless --seed 3 --phase HitBoss --seconds 0.5 --report " + a.string()), 0);
    ASSERT_EQ(RunGame("--headless --seed 3 --phase HitBoss --seconds 0.5 --report " + b.string()), 0);
    EXPECT_EQ(ReadJson(a)["row"], ReadJson(b)["row"]);
    // Half a second at 60 frames a second is 30 frames, which shows how --seconds is turned into a
    // frame count.
    EXPECT_EQ(ReadJson(a)["frame"], 30);
}

TEST(HeadlessDriver, BadFlagsAndInputsExitTwoWithOneClearLine) {
    TempDir dir;
    // The key event lacks its "down" value, so this is valid JSON but not a valid script; the next
    // file is cut off and is not JSON at all.
    const std::string broken = dir.Write("broken.json", "[{\"frame\": 1, \"key\": \"W\"}]");
    const std::string notJson = dir.Write("nojson.json", "[{");
    struct Case {
        std::string args, expect;
    };
    // The expected text is only a part of the error line, enough to tell that the right fault was
    // found and not just some fault.
    const Case cases[] = {
        {"--headless --bogus", "bogus"},
        {"--headless --phase Boss", "unknown phase"},
        {"--headless --screenshot nocolon", "FRAME:FILE"},
        {"--headless --input " + (dir.path / "missing.json").string(), "cannot read"},
        {"--headless --input " + broken, "\"down\""},
        {"--headless --input " + notJson, "not valid JSON"},
    };
    for (const Case& c : cases) {
        std::string err;
        // Exit code 2 stands for flags or input that are refused; a screenshot or stream that
        // can't be written gives 1 in the tests below.
        EXPECT_EQ(RunGame(c.args, &err, &dir), 2) << c.args;
        EXPECT_NE(err.find(c.expect), std::string::npos) << c.args << " -> " << err;
    }
}

TEST(HeadlessDriver, BrokenSceneNamesTheFileAndExitsNonZero) {
    TempDir dir;
    // The whole asset folder is copied and then one scene is overwritten, so that scene is the
    // only thing wrong and the real assets stay untouched.
    fs::copy(AR_DEFAULT_ASSETS, dir.path / "assets", fs::copy_options::recursive);
    std::ofstream(dir.path / "assets/scenes/stage.json")
        << R"({"objects": [{"name": "X", "components": [{"type": "NoSuchThing"}]}]})";
    std::string err;
    const int rc = RunGame("--headless --frames 5 --assets " + (dir.path / "assets").string(), &err, &dir);
    EXPECT_NE(rc, 0);
    EXPECT_NE(rc, -1);  // an exit, not a crash
    EXPECT_NE(err.find("stage.json"), std::string::npos) << err;
    // The pointer leads to the component with the unknown type: first object, first component.
    EXPECT_NE(err.find("/objects/0/components/0"), std::string::npos) << err;
}

// Each event applies at its own frame whatever its place in the list: two fingers that begin in the
// same frame stay two fingers though the second is listed after the first one's end.
TEST(InputScript, EventsApplyAtTheirFrameInAnyOrder) {
    Game::GameHost host(Harness::HeadlessOptions(Game::Status::Run, 1));
    host.world().logEcho = false;
    host.SetScript(Game::ParseInputScript(R"([
        {"frame": 5, "touch": 0, "at": [100, 100], "phase": "began"},
        {"frame": 8, "touch": 0, "at": [100, 100], "phase": "ended"},
        {"frame": 5, "touch": 1, "at": [800, 100], "phase": "began"},
        {"frame": 9, "touch": 1, "at": [800, 100], "phase": "ended"},
        {"frame": 2, "key": "W", "down": true}])",
                                          "t"));
    host.Boot();
    const auto& input = host.world().Get<Engine::Input>();
    std::vector<std::size_t> fingers;
    bool sawW = false;
    // Each pass steps one frame and then looks at the input, so entry i of the list belongs to
    // frame i.
    while (host.frame() < 10) {
        host.Step();
        fingers.push_back(input.VisibleTouches().size());
        // The key event is last in the list but has the earliest frame; it is enough that W was
        // down in one of the frames.
        sawW = sawW || input.Key(Engine::KeyCode::W);
    }
    // Both fingers begin in frame 5. A finger still counts in the frame it ends, so frame 8 shows
    // two, and frame 9 shows only the second, which ends there.
    EXPECT_EQ(fingers, (std::vector<std::size_t>{0, 0, 0, 0, 0, 2, 2, 2, 2, 1}));
    EXPECT_TRUE(sawW);
}

// A screenshot that cannot be taken is an error (exit 1), never a silent skip; one that can be is a PNG.
TEST(HeadlessDriver, AScreenshotThatCannotBeTakenFailsTheRun) {
    TempDir dir;
    const std::string good = (dir.path / "ok.png").string();
    // Frames count from 0, so 4 is the last one of a five-frame run and 5, used in the first case
    // below, is already past the end.
    ASSERT_EQ(RunGame("--headless --phase Run --frames 5 --screenshot 4:" + good), 0);
    EXPECT_GT(fs::file_size(good), 1000u);
    fs::create_directories(dir.path / "locked");
    // Read and enter are allowed but not write, so the folder exists and yet no file can be made
    // in it. The superuser is not bound by these modes, which is why that case is added only for
    // other users.
    fs::permissions(dir.path / "locked", fs::perms::owner_read | fs::perms::owner_exec);
    const bool rootIgnoresModes = ::geteuid() == 0;
    struct Case {
        std::string shot, expect;
    };
    std::vector<Case> cases = {
        {"5:" + good, "past the end of the run"},
        {"2:" + (dir.path / "none/x.png").string(), "does not exist"},
    };
    if (!rootIgnoresModes)
        cases.push_back({"2:" + (dir.path / "locked/x.png").string(), "cannot save frame"});
    // A directory where the file should go cannot be written by anyone.
    fs::create_directories(dir.path / "taken.png");
    cases.push_back({"2:" + (dir.path / "taken.png").string(), "cannot save frame"});
    for (const Case& c : cases) {
        std::string err;
        EXPECT_EQ(RunGame("--headless --phase Run --frames 5 --screenshot " + c.shot, &err, &dir), 1)
            << c.shot;
        EXPECT_NE(err.find(c.expect), std::string::npos) << c.shot << " -> " << err;
        // The message must also name the flag, so that a user can tell which argument to change.
        EXPECT_NE(err.find("--screenshot"), std::string::npos) << err;
    }
    // Gives the folder its write permission back before the TempDir destructor removes everything.
    fs::permissions(dir.path / "locked", fs::perms::owner_all);
}

// The report's sound and log lists are whole within the record's limit and say how many there were;
// --report-stream writes every entry as it happens instead.
TEST(HeadlessDriver, SoundsAndLogLinesAreCountedOrStreamed) {
    TempDir dir;
    const auto kept = dir.path / "kept.json", streamedReport = dir.path / "streamed.json";
    const auto stream = dir.path / "stream.jsonl";
    // Both runs share the seed, accuracy and length, so they must play the same sounds. The string
    // ends in "--report " because each call appends its own file name.
    const std::string run = "--headless --seed 5 --phase HitBoss --autoplay 0.8 --seconds 8 --report ";
    ASSERT_EQ(RunGame(run + kept.string()), 0);
    ASSERT_EQ(RunGame(run + streamedReport.string() + " --report-stream " + stream.string()), 0);
    const auto a = ReadJson(kept), b = ReadJson(streamedReport);
    // Makes sure that there are enough sounds for the comparisons below to mean something; two
    // empty lists would also be equal.
    ASSERT_GT(a["soundsTotal"].get<int>(), 10);
    EXPECT_EQ(a["sounds"].size(), a["soundsTotal"].get<std::size_t>());
    EXPECT_EQ(a["log"].size(), a["logTotal"].get<std::size_t>());
    EXPECT_EQ(b["soundsTotal"], a["soundsTotal"]);
    // With streaming the total is still counted, but the list in the report stays empty.
    EXPECT_TRUE(b["sounds"].empty());

    std::ifstream in(stream);
    std::string line;
    auto sounds = nlohmann::json::array();
    std::size_t logLines = 0;
    while (std::getline(in, line)) {
        const auto entry = nlohmann::json::parse(line);
        // A line with a "sound" key is a sound and is rebuilt in the shape the report uses, where
        // that key is called "name". Every other line counts as a log line.
        if (entry.contains("sound")) {
            auto s = nlohmann::json{
                {"frame", entry["frame"]}, {"name", entry["sound"]}, {"volume", entry["volume"]}};
            // The key is copied only when present: reading a missing key of a constant object is
            // not allowed, and an added empty one would make the lists differ.
            if (entry.contains("music")) s["music"] = entry["music"];
            sounds.push_back(s);
        } else
            ++logLines;
    }
    EXPECT_EQ(sounds, a["sounds"]);  // the same plays, in the same order
    // A log line is either in the stream or in the report's own list, so both counts together give
    // the total.
    EXPECT_EQ(logLines + b["log"].size(), b["logTotal"].get<std::size_t>());

    std::string err;
    EXPECT_EQ(RunGame("--headless --frames 2 --report-stream " + (dir.path / "no/such/dir.jsonl").string(),
                      &err, &dir),
              1);
    EXPECT_NE(err.find("cannot write the report stream"), std::string::npos) << err;
}

TEST(InputScript, ParsesEveryKindOfEvent) {
    const auto events = Game::ParseInputScript(R"([
        {"frame": 10, "key": "W", "down": true}, {"frame": 20, "mouse": [960, 540], "down": false},
        {"frame": 30, "touch": 2, "at": [1, 2], "phase": "moved"}, {"frame": 40, "click": "up"},
        {"frame": 41, "key": "F11", "down": true}])",
                                               "t");
    // The checks below go by position in the list, so the count has to be right first.
    ASSERT_EQ(events.size(), 5u);
    EXPECT_EQ(events[0].key, Engine::KeyCode::W);
    EXPECT_EQ(events[1].kind, Game::ScriptEvent::Kind::Mouse);
    EXPECT_FLOAT_EQ(events[1].at.x, 960);
    EXPECT_EQ(events[2].touch, 2);
    EXPECT_EQ(events[2].phase, Engine::TouchPhase::Moved);
    EXPECT_EQ(events[3].button, "up");
    EXPECT_EQ(events[4].key, Engine::KeyCode::F11);
}

// A player's first two launches with the same preferences folder: the tutorial, then straight to the run.
TEST(HeadlessDriver, TheFirstLaunchTeachesAndTheNextRuns) {
    TempDir dir;
    // Both launches get this same folder, which is the only thing that links them.
    const std::string prefs = (dir.path / "prefs").string();
    // Five entries, by touch, mouse, click and two keys, each one ended before the next begins and
    // about 10 to 20 frames apart.
    const std::string input = dir.Write("input.json", R"([
        {"frame": 20, "touch": 0, "at": [900, 400], "phase": "began"},
        {"frame": 23, "touch": 0, "at": [905, 700], "phase": "ended"},
        {"frame": 40, "mouse": [900, 500], "down": true}, {"frame": 43, "mouse": [600, 520], "down": false},
        {"frame": 60, "click": "down"},
        {"frame": 80, "key": "W", "down": true}, {"frame": 81, "key": "W", "down": false},
        {"frame": 90, "key": "D", "down": true}, {"frame": 91, "key": "D", "down": false}])");
    const std::string first = (dir.path / "first.json").string(),
                      second = (dir.path / "second.json").string();
    ASSERT_EQ(
        RunGame("--headless --frames 150 --prefs-dir " + prefs + " --input " + input + " --report " + first),
        0);
    const nlohmann::json r1 = ReadJson(first);
    EXPECT_EQ(r1["phase"], "Run");
    EXPECT_EQ(r1["tutorial"]["shown"], false);
    EXPECT_EQ(r1["tutorial"]["nowStep"], 4);
    // The whole object is compared, so the finished tutorial must be the only preference stored.
    EXPECT_EQ(r1["prefs"], (nlohmann::json{{"TutorialFinish", "Finish"}}));

    ASSERT_EQ(RunGame("--headless --frames 30 --prefs-dir " + prefs + " --report " + second), 0);
    const nlohmann::json r2 = ReadJson(second);
    EXPECT_EQ(r2["phase"], "Run");
    EXPECT_EQ(r2["tutorial"]["shown"], false);
    // The second launch gets no input, and the step still at 0 shows that the tutorial was passed
    // over and not played through again.
    EXPECT_EQ(r2["tutorial"]["nowStep"], 0);
}
