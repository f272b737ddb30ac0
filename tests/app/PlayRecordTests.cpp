// Reading a recorded play: a sound one reads back as written; a broken value is refused naming the file
// and the value, never read as some other number (a seed of "-1" was the largest seed).
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "app/PlayRecord.h"
#include "net/NetTestSupport.h"

namespace {

// Nested braces become a JSON object when each element is itself a two-element list starting with
// a string, and an array otherwise. So prefs turns into an object, while stateHashes, holding two
// plain strings, stays an array.
nlohmann::json SoundRecord() {
    return {{"version", Game::PlayRecord::BuildVersion()},
            {"seed", "18446744073709551615"},
            {"stage", "level"},
            {"phase", nullptr},
            {"platform", "phone"},
            {"prefs", {{"TutorialFinish", "Finish"}}},
            {"frames", 120},
            {"plays", 0},
            {"stateHashes", {"00000000000000ff", "ffffffffffffffff"}},
            {"events", {{{"frame", 3}, {"mouse", {10.5, 20}}, {"down", true}}}}};
}

}  // namespace

TEST(PlayRecord, ASoundRecordReadsBackAsWrittenAndBrokenValuesAreRefused) {
    NetTest::TempFolder dir;
    const std::string file = dir / "record.json";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before Load opens it.
    std::ofstream(file) << SoundRecord().dump();
    const Game::PlayRecord read = Game::PlayRecord::Load(file);
    EXPECT_EQ(read.seed, 18446744073709551615ull);
    EXPECT_EQ(read.platform, Engine::PlatformKind::Phone);
    EXPECT_EQ(read.hashes, (std::vector<std::uint64_t>{0xff, 0xffffffffffffffffull}));
    read.Write(file);
    EXPECT_EQ(Game::PlayRecord::Load(file).ToJson(), read.ToJson());

    // pointer says which value to replace; named is the part the error text must contain. For list
    // elements that is just the list, so "/stateHashes/0" expects "/stateHashes".
    struct Case {
        const char* pointer;
        nlohmann::json value;
        const char* named;
    };
    // Several values sit just past a limit: 18446744073709551616 is one above the largest 64-bit
    // seed, 3000000000 is over the signed 32-bit maximum of 2147483647, the long hash has 17 hex
    // digits where 16 fill 64 bits, and 1e39 exceeds the float maximum of about 3.4e38.
    for (const Case& c :
         {Case{"/seed", "-1", "/seed"}, Case{"/seed", " 5", "/seed"},
          Case{"/seed", "18446744073709551616", "/seed"}, Case{"/seed", "7x", "/seed"},
          Case{"/platform", "tablet", "/platform"}, Case{"/plays", -1, "/plays"},
          Case{"/plays", 3000000000ll, "/plays"}, Case{"/frames", -5, "/frames"},
          Case{"/stateHashes/0", "12zz", "/stateHashes"}, Case{"/stateHashes/0", "-1", "/stateHashes"},
          Case{"/stateHashes/0", "10000000000000000", "/stateHashes"},
          Case{"/events/0/mouse/0", 1e39, "/events"}}) {
        SCOPED_TRACE(std::string(c.pointer) + " = " + c.value.dump());
        // A fresh copy for each case leaves one broken value in the document, so an earlier case
        // can't cause the refusal.
        nlohmann::json doc = SoundRecord();
        doc[nlohmann::json::json_pointer(c.pointer)] = c.value;
        std::ofstream(file, std::ios::trunc) << doc.dump();
        try {
            Game::PlayRecord::Load(file);
            // Reached when Load returns without throwing. The failure is non-fatal, so the
            // remaining cases still run.
            ADD_FAILURE() << "accepted";
        } catch (const std::runtime_error& e) {
            const std::string what = e.what();
            // rfind with start 0 can match just at the beginning, so this demands that the message
            // opens with the file name.
            EXPECT_EQ(what.rfind(file + ": ", 0), 0u) << what;
            EXPECT_NE(what.find(c.named), std::string::npos) << what;
        }
    }
}

// The file is written list element by list element, not as one JSON tree: its text must still be the
// tree's own, for every kind of event, escapes, nested lists, and empty lists.
TEST(PlayRecord, TheWrittenTextIsTheRecordsJsonLaidOutAsBefore) {
    using Game::ScriptEvent;
    Game::PlayRecord full;
    full.version = Game::PlayRecord::BuildVersion();
    full.seed = 42;
    full.phase = Game::Status::HitBoss;
    full.prefs = {{"palyerName", "Ivy \"\\\" 名"}, {"TutorialFinish", "Finish"}};
    full.frames = 600;
    full.plays = 2;
    full.hashes = {0, 0xfedcba9876543210ull};
    // Fills the same fields whatever the kind, so a field that one writer includes for a kind and
    // the other leaves out shows up as a text difference.
    const auto event = [](ScriptEvent::Kind kind) {
        ScriptEvent e;
        e.kind = kind;
        e.frame = 7;
        e.key = Engine::KeyCode::W;
        e.down = true;
        // Both numbers are exact in binary, so widening from float to double adds no stray digits.
        e.at = {10.5f, -3.25f};
        e.touch = 2;
        e.phase = Engine::TouchPhase::Moved;
        e.button = "Restart\n\"btn\"";
        e.text = "名字 \t end";
        e.padButton = Engine::PadButton::DpLeft;
        e.padAxis = Engine::PadAxis::LeftX;
        e.value = -0.5f;
        return e;
    };
    for (ScriptEvent::Kind kind :
         {ScriptEvent::Kind::Key, ScriptEvent::Kind::Mouse, ScriptEvent::Kind::Touch,
          ScriptEvent::Kind::Click, ScriptEvent::Kind::Text, ScriptEvent::Kind::PadButton,
          ScriptEvent::Kind::PadAxis, ScriptEvent::Kind::Focus})
        full.events.push_back(event(kind));
    Game::PlayRecord empty;
    empty.version = full.version;
    for (const Game::PlayRecord* r : {&full, &empty}) {
        std::ostringstream text;
        r->WriteTo(text);
        // dump(1) indents by one space per level and ends without a newline, hence the one added
        // here.
        EXPECT_EQ(text.str(), r->ToJson().dump(1) + "\n");
    }
}
