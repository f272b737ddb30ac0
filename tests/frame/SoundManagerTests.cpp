// Named sound effects: the table lookup, volumes, the label's own source, and the stage's table.
#include <gtest/gtest.h>

#include "audio/AudioTestWorld.h"
#include "frame/SoundManager.h"
#include "frame/TagName.h"
#include "harness/TestGame.h"
#include "platform/audio/AudioSource.h"

using AudioTest::AudioWorld;
using AudioTest::ClipAsset;
using Game::AudioClipData;
using Game::SoundManager;

namespace {

// The stage's sound object in miniature: a SoundManager with its source on the same object.
SoundManager* MakeManager(AudioWorld& w, std::vector<AudioClipData> table) {
    // Nothing here sets SoundManager::instance by hand: adding the component registers it, which
    // is why the tests can drop the returned pointer and go through instance.
    Engine::GameObject* go = w.world.CreateObject("SoundManager");
    auto* source = go->AddComponent<Engine::AudioSource>();
    auto* manager = go->AddComponent<SoundManager>();
    // The table and source are assigned after AddComponent, so these tests need PlaySoundEffect to
    // read both fields when it is called, not when the component is added.
    manager->mSounds = std::move(table);
    manager->mSource = source;
    return manager;
}

}  // namespace

TEST(SoundManager, NamesMatchExactlyAndAMissingNameIsLoggedAndPlaysNothing) {
    AudioWorld w;
    MakeManager(w, {{"ArrowCorrect", ClipAsset("blip"), 0.7f}});
    // An ASSERT, because the next lines dereference instance.
    ASSERT_NE(SoundManager::instance.Get(), nullptr);

    SoundManager::instance->PlaySoundEffect("ArrowCorrect");
    ASSERT_EQ(w.device.Plays().size(), 1u);
    EXPECT_EQ(w.device.Plays()[0].clip, "blip");
    EXPECT_FLOAT_EQ(w.device.Plays()[0].volume, 0.7f);

    // Each near miss rules out one kind of loose matching: case folding, trimming at either end,
    // matching on a prefix, and accepting an empty name.
    for (const char* near : {"arrowcorrect", "ARROWCORRECT", "ArrowCorrect ", " ArrowCorrect", "Arrow", ""}) {
        // The log is emptied on each pass so that one error means one per request. The plays are
        // not, so their count stays at the 1 from the successful request above.
        w.world.logLines().clear();
        SoundManager::instance->PlaySoundEffect(near);
        EXPECT_EQ(w.device.Plays().size(), 1u) << "'" << near << "'";
        ASSERT_EQ(w.Errors().size(), 1u) << "'" << near << "'";
        // The quotes are part of the text searched for. They keep a stray space visible, and
        // 'Arrow' with its closing quote cannot match a message about 'ArrowCorrect'.
        EXPECT_NE(w.Errors()[0].find("'" + std::string(near) + "'"), std::string::npos) << w.Errors()[0];
    }
}

TEST(SoundManager, TheFirstOfTwoEntriesWithOneNameWinsAndRequestsOverlap) {
    AudioWorld w;
    // The two Hit entries differ in both clip and volume, so a lookup that took the last match
    // would show as "second" at 0.9.
    MakeManager(w, {{"Hit", ClipAsset("first"), 0.3f},
                    {"Other", ClipAsset("other")},
                    {"Hit", ClipAsset("second"), 0.9f}});
    SoundManager::instance->PlaySoundEffect("Hit");
    SoundManager::instance->PlaySoundEffect("Hit");  // the same frame: both play
    ASSERT_EQ(w.device.Plays().size(), 2u);
    for (const Engine::PlayRecord& r : w.device.Plays()) {
        EXPECT_EQ(r.clip, "first");
        EXPECT_FLOAT_EQ(r.volume, 0.3f);
        EXPECT_TRUE(r.oneShot);
        EXPECT_EQ(r.frame, w.device.Plays()[0].frame);
    }
}

TEST(SoundManager, AnEntryLeftAtTheDefaultVolumePlaysAtFullScale) {
    AudioWorld w;
    AudioClipData entry("EnemyHit", ClipAsset("thud"));
    EXPECT_FLOAT_EQ(entry.volume, 1.0f);
    EXPECT_FLOAT_EQ(AudioClipData().volume, 1.0f);
    MakeManager(w, {entry});
    SoundManager::instance->PlaySoundEffect("EnemyHit");
    ASSERT_EQ(w.device.Plays().size(), 1u);
    EXPECT_FLOAT_EQ(w.device.Plays()[0].volume, 1.0f);
}

TEST(SoundManager, TagNamePlaysItsOwnObjectsSourceOrNothing) {
    AudioWorld w;
    // With no AudioSource on its object the label stays silent and logs nothing, unlike the
    // manager, which logs an error for a name it cannot find.
    auto* bare = w.world.CreateObject("Rock")->AddComponent<Game::TagName>();
    EXPECT_NO_THROW(bare->PlaySoundEffect());
    EXPECT_TRUE(w.device.Plays().empty());
    EXPECT_TRUE(w.Errors().empty());

    Engine::GameObject* bell = w.world.CreateObject("Bell");
    // The label is added before the source, so a source looked up only while the label was being
    // added would not be found.
    auto* label = bell->AddComponent<Game::TagName>();
    auto* source = bell->AddComponent<Engine::AudioSource>();
    source->clip = ClipAsset("ding", 0.5);
    label->PlaySoundEffect();
    w.RunFrames(20);
    label->PlaySoundEffect();  // restarts from the beginning
    w.RunFrames(20);
    // This is 40 frames after the first call but only 20 after the second, so a source that had
    // not restarted would be twice as far through its clip.
    EXPECT_TRUE(source->isPlaying());
    ASSERT_EQ(w.device.Plays().size(), 2u);
    EXPECT_EQ(w.device.Plays()[1].clip, "ding");
    EXPECT_FALSE(w.device.Plays()[1].oneShot);
}

TEST(SoundManager, TheStageTableHasEveryGameSoundOnTheManagersSource) {
    Harness::TestGame g;
    // The host's device when it has one, else one added here.
    Engine::AudioDevice* device = Engine::AudioDevice::Current();
    if (!device) device = &g.world().Add<Engine::AudioDevice>(Engine::AudioDevice::Mode::Headless);
    SoundManager& sm = *SoundManager::instance;
    EXPECT_EQ(sm.mSource->gameObject().name(), "SoundManager");
    // Clearing the record lines up play i with names[i]; a sound already played while the game
    // started would shift every index.
    device->ClearPlays();
    const char* names[] = {"ArrowCorrect", "ArrowMistake", "PlayerHit1",       "PlayerHit2", "bull1",
                           "bull2",        "EnemyShield",  "EnemyShieldBreak", "EnemyHit",   "Explosion"};
    for (const char* name : names)
        sm.PlaySoundEffect(name);
    ASSERT_EQ(device->Plays().size(), std::size(names));
    for (std::size_t i = 0; i < std::size(names); ++i) {
        EXPECT_EQ(device->Plays()[i].clip, names[i]);  // each name plays its own definition
        EXPECT_GT(device->Plays()[i].volume, 0.0f) << names[i];
    }
}
