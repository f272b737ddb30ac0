// The audio device and AudioSource: what is recorded in every mode, how a source's own clip plays,
// and the real mixer on SDL's dummy driver.
#include <gtest/gtest.h>

#include <cstdlib>

#include "audio/AudioTestWorld.h"
#include "harness/ServicedWorld.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/MixerOutput.h"

using AudioTest::AudioWorld;
using AudioTest::ClipAsset;
using AudioTest::ToneClip;
using Engine::AudioDevice;
using Engine::AudioSource;
using Engine::PlayRecord;

namespace Engine {
void PrintTo(const PlayRecord& r, std::ostream* os) {
    *os << "{frame " << r.frame << ", '" << r.clip << "', volume " << r.volume
        << (r.oneShot ? ", one-shot}" : ", own clip}");
}
}  // namespace Engine

namespace {

AudioSource* MakeSource(AudioWorld& w, const std::string& clipName = "own", double seconds = 0.1) {
    auto* s = w.world.CreateObject("Speaker")->AddComponent<AudioSource>();
    s->clip = ClipAsset(clipName, seconds);
    return s;
}

// Keeps SDL_AUDIODRIVER for one test and puts the old value back.
struct AudioDriver {
    explicit AudioDriver(const char* name, bool overwrite = true) {
        if (const char* old = std::getenv("SDL_AUDIODRIVER")) previous = old;
        setenv("SDL_AUDIODRIVER", name, overwrite ? 1 : 0);
    }
    ~AudioDriver() {
        if (previous.empty())
            unsetenv("SDL_AUDIODRIVER");
        else
            setenv("SDL_AUDIODRIVER", previous.c_str(), 1);
    }
    std::string previous;
};

}  // namespace

TEST(AudioDevice, HeadlessRecordsEveryPlayInOrderWithFrameAndVolume) {
    AudioWorld w;
    AudioSource* src = MakeSource(w);
    src->volume = 0.8f;
    const auto hit = ToneClip("hit"), boom = ToneClip("boom");

    src->PlayOneShot(*hit, 0.5f);
    w.RunFrames(2);
    src->PlayOneShot(*boom);
    src->PlayOneShot(*hit, 2.0f);  // the scale may not push past full volume
    src->Play();
    w.RunFrames(1);
    src->PlayOneShot(*boom, 0.25f);

    const std::vector<PlayRecord> expected = {{0, "hit", 0.4f, true},
                                              {2, "boom", 0.8f, true},
                                              {2, "hit", 1.0f, true},
                                              {2, "own", 0.8f, false},
                                              {3, "boom", 0.2f, true}};
    EXPECT_EQ(w.device.Plays(), expected);
    EXPECT_TRUE(w.Errors().empty());
    EXPECT_FALSE(w.device.IsOpen());
}

// A long run keeps a bounded record: every play up to the limit, then only the count; a sink takes
// every play instead of the record.
TEST(AudioDevice, TheRecordStopsAtItsLimitAndCountsOnOrGoesToTheSink) {
    EXPECT_GE(Engine::kRecordLimit, 1000000u);
    AudioWorld w;
    AudioSource* src = MakeSource(w);
    const auto hit = ToneClip("hit");
    w.device.SetPlayLimit(3);
    for (int i = 0; i < 5; ++i)
        src->PlayOneShot(*hit);
    EXPECT_EQ(w.device.Plays().size(), 3u);
    EXPECT_EQ(w.device.PlaysTotal(), 5u);

    std::vector<PlayRecord> streamed;
    w.device.SetPlaySink([&](const PlayRecord& p) { streamed.push_back(p); });
    src->PlayOneShot(*hit, 0.5f);
    EXPECT_EQ(w.device.Plays().size(), 3u);
    EXPECT_EQ(w.device.PlaysTotal(), 6u);
    ASSERT_EQ(streamed.size(), 1u);
    EXPECT_FLOAT_EQ(streamed[0].volume, 0.5f);

    // The World's log lines keep the same rule.
    w.world.logLimit = 2;
    w.world.logLines().clear();
    for (int i = 0; i < 4; ++i)
        Engine::Log::Info("line " + std::to_string(i));
    ASSERT_EQ(w.world.logLines().size(), 2u);
    EXPECT_EQ(w.world.logLines()[1].text, "line 1");
    EXPECT_GE(w.world.logTotal(), 4u);
}

TEST(AudioDevice, OneShotsOverlapAndLeaveTheSourcesOwnClipAlone) {
    AudioWorld w;
    AudioSource* src = MakeSource(w, "own", 0.5);
    const auto shot = ToneClip("shot", 0.05);
    src->Play();
    w.RunFrames(1);
    src->PlayOneShot(*shot);
    src->PlayOneShot(*shot);
    ASSERT_EQ(w.device.Plays().size(), 3u);
    EXPECT_EQ(w.device.Plays()[1].frame, w.device.Plays()[2].frame);
    EXPECT_EQ(w.device.Plays()[2].clip, "shot");
    // The own clip plays on, and the source still names it.
    w.RunFrames(10);
    EXPECT_TRUE(src->isPlaying());
    EXPECT_EQ(src->clip->name(), "own");
    EXPECT_FLOAT_EQ(src->volume, 1.0f);
}

TEST(AudioDevice, PlayRestartsTheOwnClipAndStopEndsIt) {
    AudioWorld w;
    AudioSource* src = MakeSource(w, "own", 0.25);  // 15 frames
    EXPECT_FALSE(src->isPlaying());
    src->Play();
    w.RunFrames(10);
    EXPECT_TRUE(src->isPlaying());
    src->Play();  // restart: it now runs 15 frames from here
    w.RunFrames(10);
    EXPECT_TRUE(src->isPlaying());
    w.RunFrames(6);
    EXPECT_FALSE(src->isPlaying());

    src->loop = true;
    src->Play();
    w.RunFrames(60);
    EXPECT_TRUE(src->isPlaying());
    src->Stop();
    EXPECT_FALSE(src->isPlaying());

    // Disabling the source stops it, as deactivating its object would.
    src->Play();
    src->SetEnabled(false);
    EXPECT_FALSE(src->isPlaying());
}

TEST(AudioDevice, PlayOnAwakeStartsWhenTheSourceIsEnabled) {
    AudioWorld w;
    Engine::GameObject* go = w.world.CreateObject("Ambience");
    go->SetActive(false);
    auto* src = go->AddComponent<AudioSource>();
    src->clip = ClipAsset("wind");
    src->playOnAwake = true;
    EXPECT_TRUE(w.device.Plays().empty());
    go->SetActive(true);
    ASSERT_EQ(w.device.Plays().size(), 1u);
    EXPECT_EQ(w.device.Plays()[0].clip, "wind");
    EXPECT_FALSE(w.device.Plays()[0].oneShot);
}

TEST(AudioDevice, ASourceInAWorldWithoutADeviceSaysSoOnceAndPlaysNothing) {
    Harness::ServicedWorld world;
    world.logEcho = false;
    world.SetBuildList({"(built in code)"});
    world.SetSceneLoader([](Engine::Scene&, const std::string&) {});
    world.LoadSceneNow(0);
    auto* src = world.CreateObject("Speaker")->AddComponent<AudioSource>();
    src->clip = ClipAsset("own");
    EXPECT_EQ(AudioDevice::Current(), nullptr);
    src->Play();
    src->PlayOneShot(*ToneClip("shot"));
    EXPECT_FALSE(src->isPlaying());
    ASSERT_EQ(world.logLines().size(), 1u);
    EXPECT_NE(world.logLines()[0].text.find("no audio device"), std::string::npos);
}

TEST(AudioMixer, TheRealMixerOpensOnTheDummyDriverAndPlays) {
    AudioDriver driver("dummy", /*overwrite=*/false);  // a caller's choice (disk) is kept
    AudioWorld w(AudioDevice::Mode::Mixer);
    ASSERT_TRUE(w.device.IsOpen()) << (w.Errors().empty() ? "" : w.Errors().front());
    const int rate = w.device.DeviceRate();
    EXPECT_TRUE(rate == 44100 || rate == 48000) << rate;
    // Waiting for the next mix plus the buffer itself stays within the start budget.
    EXPECT_LE(2.0 * w.device.BufferFrames() / rate, Engine::MixerOutput::kLatencyBudgetSeconds);

    AudioSource* src = MakeSource(w, "own", 0.5);
    const auto shot = ToneClip("shot", 0.3);
    src->Play();
    for (int i = 0; i < 30; ++i)
        src->PlayOneShot(*shot, 0.5f);  // more than the one-shot channels: oldest give way
    EXPECT_TRUE(src->isPlaying());      // reported by the mixer, on the source's own channel
    src->Stop();
    EXPECT_FALSE(src->isPlaying());
    EXPECT_EQ(w.device.Plays().size(), 31u);
    EXPECT_TRUE(w.Errors().empty()) << w.Errors().front();

    // One mixer per process: a second device stays silent, says so once, and still records.
    AudioWorld second(AudioDevice::Mode::Mixer);
    EXPECT_FALSE(second.device.IsOpen());
    ASSERT_EQ(second.Errors().size(), 1u);
    MakeSource(second)->Play();
    EXPECT_EQ(second.device.Plays().size(), 1u);
}

TEST(AudioMixer, AMixerThatCannotOpenLogsOneLineAndTheGameGoesOnRecording) {
    AudioDriver driver("no-such-driver");
    AudioWorld w(AudioDevice::Mode::Mixer);
    EXPECT_FALSE(w.device.IsOpen());
    ASSERT_EQ(w.Errors().size(), 1u);
    EXPECT_NE(w.Errors()[0].find("audio: the mixer could not open"), std::string::npos) << w.Errors()[0];
    AudioSource* src = MakeSource(w, "own", 0.25);
    src->Play();
    src->PlayOneShot(*ToneClip("shot"));
    w.RunFrames(5);
    EXPECT_TRUE(src->isPlaying());  // on the clock, as in headless runs
    EXPECT_EQ(w.device.Plays().size(), 2u);
    EXPECT_EQ(w.Errors().size(), 1u);
}
