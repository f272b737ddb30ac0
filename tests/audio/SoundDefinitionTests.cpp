// Broken sound files: each error names the file and the JSON path, and a failed load leaves nothing
// behind, so the fixed file loads next time.
#include <gtest/gtest.h>

#include "audio/AudioTestWorld.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/WavFile.h"
#include "platform/data/AssetDatabase.h"

namespace {

struct BrokenCase {
    const char* label;
    const char* json;
    const char* where;  // JSON pointer named in the error ("" for none)
    const char* what;   // part of the reason
};

// The pointers carry their trailing colon so that "/layers: " cannot match an error about
// "/layers/0: ". The root is written ": /: " because a bare slash would also match the file path.
// Each case is meant to break one rule: in TooLong, for example, delay, sustain and decay add up
// to 15 s against the limit of 10 s.
const BrokenCase kBroken[] = {
    {"NotJson", R"({"layers": [)", "", "invalid JSON at byte"},
    {"NotAnObject", R"([1, 2])", ": /: ", "expected a sound definition (an object), got an array"},
    {"NoLayers", R"({"volume": 0.5})", ": /: ", "needs \"layers\""},
    {"EmptyLayers", R"({"layers": []})", "/layers: ", "at least one layer"},
    {"UnknownTopKey", R"({"layers": [{"wave": "sine"}], "volum": 1})", "/volum: ", "unknown key 'volum'"},
    {"BadRate", R"({"sampleRate": 22050, "layers": [{"wave": "sine"}]})", "/sampleRate: ", "44100 or 48000"},
    {"NoWave", R"({"layers": [{"frequency": 440}]})", "/layers/0: ", "needs a \"wave\""},
    {"UnknownWave", R"({"layers": [{"wave": "sine"}, {"wave": "pulse"}]})",
     "/layers/1/wave: ", "unknown wave 'pulse'"},
    {"TypoKey", R"({"layers": [{"wave": "saw", "atack": 0.1}]})", "/layers/0/atack: ", "unknown key 'atack'"},
    {"WrongType", R"({"layers": [{"wave": "saw", "sustain": "long"}]})",
     "/layers/0/sustain: ", "expected a number, got a string"},
    {"OutOfRange", R"({"layers": [{"wave": "sine", "frequency": 30000}]})",
     "/layers/0/frequency: ", "30000 is out of range (1 to 22050)"},
    {"CutoffTooLow", R"({"layers": [{"wave": "saw", "lowPass": 5}]})", "/layers/0/lowPass: ", "too low"},
    {"Silent", R"({"layers": [{"wave": "sine", "sustain": 0, "decay": 0}]})",
     "/layers/0: ", "the layer is silent"},
    {"BadSeed", R"({"layers": [{"wave": "noise", "seed": -1}]})", "/layers/0/seed: ", "whole number"},
    {"MinAboveMax", R"({"layers": [{"wave": "sine", "minFrequency": 900, "maxFrequency": 300}]})",
     "/layers/0/minFrequency: ", "above maxFrequency"},
    {"TooLong", R"({"layers": [{"wave": "sine", "delay": 5, "sustain": 5, "decay": 5}]})",
     "/layers: ", "at most 10 s"},
};

class BrokenDefinition : public ::testing::TestWithParam<BrokenCase> {};

}  // namespace

// Runs once for each entry of kBroken. The file is written to disk and loaded through a real
// AssetDatabase, so the message is checked as a caller would receive it.
TEST_P(BrokenDefinition, NamesTheFileAndTheJsonPathAndLoadsNothing) {
    const BrokenCase& c = GetParam();
    AudioTest::TempFolder tmp;
    std::filesystem::create_directories(tmp.path / "audio");
    // The full path, which the error has to start with; the database itself is asked for the path
    // relative to its root.
    const std::string file = tmp.Write("audio/Broken.json", c.json);
    Engine::AssetDatabase assets(tmp.path.string());
    try {
        assets.Load<Engine::AudioClip>("audio/Broken.json");
        // FAIL records the failure and returns from the test without throwing, so the handler
        // below does not swallow it.
        FAIL() << "loaded a broken definition";
    } catch (const Engine::SceneFault& e) {
        const std::string msg = e.what();
        // rfind with position 0 can match only at the start, which makes this a "begins with"
        // check.
        EXPECT_EQ(msg.rfind(file, 0), 0u) << msg;
        EXPECT_NE(msg.find(c.where), std::string::npos) << msg;
        EXPECT_NE(msg.find(c.what), std::string::npos) << msg;
    }
    // The failed load must not leave an entry in the cache. The next load uses the same database
    // and the same path, so a remembered failure or a half-built clip would show up there.
    EXPECT_EQ(assets.CachedCount(), 0u);
    tmp.Write("audio/Broken.json", R"({"layers": [{"wave": "sine", "sustain": 0.02, "decay": 0.02}]})");
    EXPECT_EQ(assets.Load<Engine::AudioClip>("audio/Broken.json")->name(), "Broken");
}

// The label becomes the last part of the test name, so labels must be unique and use only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Audio, BrokenDefinition, ::testing::ValuesIn(kBroken),
                         [](const auto& info) { return std::string(info.param.label); });

// First a round trip through EncodeWav and LoadFile, then three inputs that have to be refused
// with the file's name in front.
TEST(AudioWav, AWavFileLoadsAsItsOwnBytesAndABrokenOneIsNamed) {
    AudioTest::TempFolder tmp;
    std::vector<float> tone(4800);
    for (std::size_t i = 0; i < tone.size(); ++i)
        tone[i] = 0.5f * static_cast<float>(std::sin(i * 0.1));
    const std::string bytes = Engine::EncodeWav(tone, 48000);
    const auto clip = Engine::AudioClip::LoadFile(tmp.Write("jingle.wav", bytes), "audio/jingle.wav");
    EXPECT_EQ(clip->name(), "jingle");
    EXPECT_EQ(clip->sampleRate(), 48000);
    // 4800 samples at 48000 Hz are 0.1 s.
    EXPECT_DOUBLE_EQ(clip->length(), 0.1);
    EXPECT_EQ(clip->ToWav(), bytes);  // the mixer converts the file itself
    // One step of a 16-bit sample is allowed for rounding. Sample 16 lies near the crest of the
    // sine, at about 0.4998, so a wrong scale would show.
    EXPECT_NEAR(clip->samples()[16], tone[16], 1.0 / 32768);

    // The first string is given its length of 12 because it contains zero bytes, where a plain C
    // string would end. The last is the good file cut off after 30 bytes.
    for (const std::string& bad :
         {std::string("RIFF\x04\0\0\0WAVE", 12), std::string("not audio at all"), bytes.substr(0, 30)}) {
        const std::string file = tmp.Write("bad.wav", bad);
        try {
            Engine::AudioClip::LoadFile(file, "audio/bad.wav");
            FAIL() << "loaded a broken WAV";
        } catch (const Engine::SceneFault& e) {
            EXPECT_EQ(std::string(e.what()).rfind(file + ": ", 0), 0u) << e.what();
        }
    }
}
