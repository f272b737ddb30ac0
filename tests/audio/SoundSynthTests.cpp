// The synthesiser and the shipped sound definitions: deterministic, and every shipped sound renders
// to a clean, short WAV.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include "audio/AudioTestWorld.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/SoundSynth.h"
#include "platform/data/DataFile.h"

#ifndef AR_DEFAULT_ASSETS
// Used when the build does not define the folder. It is relative, so the tests then have to run
// from the directory that holds assets.
#define AR_DEFAULT_ASSETS "assets"
#endif

namespace {

// The tests below loop over this list, so a new sound is checked by them only once its name is
// added here. Each name is both the file's stem and the clip name expected after loading.
const char* const kShippedSounds[] = {"ArrowCorrect", "ArrowMistake", "PlayerHit1",      "PlayerHit2",
                                      "bull1",        "bull2",        "EnemyShield",     "EnemyShieldBreak",
                                      "EnemyHit",     "Explosion",    "TransitionWhoosh"};

std::string Definition(const std::string& name) {
    return std::string(AR_DEFAULT_ASSETS) + "/audio/" + name + ".json";
}

// Calls LoadFile directly rather than going through an AssetDatabase and its cache.
std::shared_ptr<Engine::AudioClip> LoadShipped(const std::string& name) {
    return Engine::AudioClip::LoadFile(Definition(name), "audio/" + name + ".json");
}

struct Stats {
    double peak = 0, mean = 0, rms = 0;
    std::size_t clipped = 0;
};

// Expects at least one sample: an empty vector would divide zero by zero and give NaN for mean and
// rms. The mean shows a constant offset, the rms the overall loudness.
Stats Measure(const std::vector<float>& s) {
    Stats st;
    double sum = 0, sq = 0;
    for (float v : s) {
        st.peak = std::max(st.peak, static_cast<double>(std::abs(v)));
        // The threshold sits just below 1 because the largest positive 16-bit sample, 32767/32768,
        // does not quite reach it.
        if (std::abs(v) >= 0.999f) ++st.clipped;
        sum += v;
        sq += static_cast<double>(v) * v;
    }
    st.mean = sum / static_cast<double>(s.size());
    st.rms = std::sqrt(sq / static_cast<double>(s.size()));
    return st;
}

// Sign changes per second over [from, to) of the clip: a rough pitch/brightness reading.
double CrossingRate(const Engine::AudioClip& c, double from, double to) {
    // A plain sine changes sign twice per cycle, so 440 Hz reads as about 880. Only the end is
    // clamped to the clip, while the division uses the full range asked for; a range running past
    // the end therefore reads too low. `to` must be greater than `from`.
    const auto& s = c.samples();
    const auto a = static_cast<std::size_t>(from * c.sampleRate());
    const auto b = std::min(s.size(), static_cast<std::size_t>(to * c.sampleRate()));
    int n = 0;
    for (std::size_t i = a + 1; i < b; ++i)
        n += (s[i - 1] < 0) != (s[i] < 0);
    return n / (to - from);
}

}  // namespace

TEST(AudioSynth, RenderingIsDeterministicAndNoiseFollowsItsSeed) {
    Engine::SynthSound sound;
    // Designated initialisers must follow the order in which the layer's fields are declared;
    // fields left out keep their defaults.
    sound.layers.push_back(
        {.wave = Engine::Waveform::Noise, .sustain = 0.05, .decay = 0.05, .frequency = 8000});
    sound.layers.push_back({.wave = Engine::Waveform::Square,
                            .sustain = 0.05,
                            .decay = 0.05,
                            .frequency = 300,
                            .slide = -2,
                            .vibratoDepth = 0.1,
                            .vibratoSpeed = 9,
                            .lowPass = 2000});
    const auto a = Engine::Render(sound);
    EXPECT_EQ(a, Engine::Render(sound));
    // Both layers last 0.05 + 0.05 = 0.1 s and sound together, so the result has 4410 samples, not
    // twice that.
    EXPECT_EQ(a.size(), static_cast<std::size_t>(std::ceil(0.1 * 44100)));

    // Only the noise layer gets a new seed; the square layer is unchanged, so the difference has
    // to come from the noise.
    sound.layers[0].seed = 99;
    EXPECT_NE(a, Engine::Render(sound));

    // Two loads of one definition are the same sound, sample for sample.
    EXPECT_EQ(LoadShipped("Explosion")->samples(), LoadShipped("Explosion")->samples());
}

TEST(AudioSynth, EveryShippedSoundRendersToACleanShortWav) {
    AudioTest::TempFolder tmp;
    for (const char* name : kShippedSounds) {
        SCOPED_TRACE(name);
        const auto clip = LoadShipped(name);
        EXPECT_EQ(clip->name(), name);
        // Through the WAV the mixer gets: written out, read back as a .wav clip.
        const std::string wavPath = tmp.Write(std::string(name) + ".wav", clip->ToWav());
        const auto wav = Engine::AudioClip::LoadFile(wavPath, std::string(name) + ".wav");
        ASSERT_TRUE(wav->sampleRate() == 44100 || wav->sampleRate() == 48000);
        // The WAV must keep every sample, or the measurements below would describe a different
        // sound. These two checks are ASSERTs, so a failure ends the test at once.
        ASSERT_EQ(wav->samples().size(), clip->samples().size());

        const auto& s = wav->samples();
        const Stats st = Measure(s);
        // The limits keep the sounds short and at comparable levels. Peaks between 0.3 and 0.95
        // are audible yet leave room when several play together, and first and last samples near
        // zero avoid a jump at either edge.
        EXPECT_GE(wav->length(), 0.05);
        EXPECT_LE(wav->length(), 0.8);
        EXPECT_GT(st.peak, 0.3) << "too quiet to balance against the others";
        EXPECT_LT(st.peak, 0.95) << "no headroom left";
        EXPECT_EQ(st.clipped, 0u);
        EXPECT_LT(std::abs(st.mean), 0.005) << "DC offset";
        EXPECT_GT(st.rms, 0.05);
        EXPECT_LT(std::abs(s.front()), 0.05f) << "starts with a click";
        EXPECT_LT(std::abs(s.back()), 0.01f) << "ends with a click";
    }
}

TEST(AudioSynth, ShippedSoundsSoundLikeTheirRoles) {
    const auto correct = LoadShipped("ArrowCorrect");
    const auto mistake = LoadShipped("ArrowMistake");
    // The correct blip rises; the mistake buzz sits far lower.
    EXPECT_GT(CrossingRate(*correct, 0.05, 0.1), 1.3 * CrossingRate(*correct, 0, 0.04));
    // The mistake must read below a fifth of the correct sound's rate: against 2000 crossings per
    // second it would have to stay under 400.
    EXPECT_LT(CrossingRate(*mistake, 0, mistake->length()),
              0.2 * CrossingRate(*correct, 0, correct->length()));
    // The explosion outlasts every shot and hit.
    const double boom = LoadShipped("Explosion")->length();
    // Only these five are compared; the shield, arrow and transition sounds may be longer.
    for (const char* shot : {"bull1", "bull2", "PlayerHit1", "PlayerHit2", "EnemyHit"})
        EXPECT_LT(LoadShipped(shot)->length(), boom) << shot;
    // No two shipped definitions make the same sound.
    std::vector<std::vector<float>> all;
    for (const char* name : kShippedSounds)
        all.push_back(LoadShipped(name)->samples());
    // Starting j at i + 1 compares each pair once, 55 pairs for eleven names, and never a sound
    // with itself. Vectors of different length already count as different.
    for (std::size_t i = 0; i < all.size(); ++i)
        for (std::size_t j = i + 1; j < all.size(); ++j)
            EXPECT_NE(all[i], all[j]) << kShippedSounds[i] << " and " << kShippedSounds[j];
}
