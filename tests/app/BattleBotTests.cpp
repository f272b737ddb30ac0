// The battle bot: its flags, its play through the keys, and its seeded mistakes.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/GameOptions.h"
#include "harness/TestGame.h"
#include "runner/RunPlayer.h"

using Game::HitManager;
using Game::RunPlayer;
using Harness::TestGame;

namespace {

// Puts a program name in front, as argv[0] would hold it, and only then takes pointers into the
// strings, because the insert may move them. An empty result means the game may go on; a number is
// the exit code.
std::optional<int> Parse(std::vector<std::string> args, Game::GameOptions& out) {
    args.insert(args.begin(), "arrow-runner");
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    return Game::ParseOptions(static_cast<int>(argv.size()), argv.data(), out);
}

// Phase and reaction time are fixed, so two runs differ only by accuracy and seed.
Game::GameOptions BotOptions(double accuracy, std::uint64_t seed) {
    Game::GameOptions o = Harness::HeadlessOptions(Game::Status::HitBoss, seed);
    o.autoplay = accuracy;
    o.reactionMs = 150;
    return o;
}

struct Outcome {
    int hp;
    int defeats;
    int combo;
};

// The figures are read from statics and the live player, so they are copied into the result before
// the game is destroyed at the return.
Outcome Play(double accuracy, std::uint64_t seed, double seconds) {
    TestGame g(BotOptions(accuracy, seed));
    g.RunSeconds(seconds);
    return {RunPlayer::runPlayer->M_data.Hp, HitManager::EnemyDefeats, HitManager::Combo};
}

}  // namespace

TEST(BattleBot, FlagsGiveAccuracyAndReactionAndRefuseAnAccuracyOutsideZeroToOne) {
    struct Case {
        std::vector<std::string> args;
        std::optional<int> exit;
    };
    // Each case needs at least two arguments, since the failure text prints the second.
    const Case cases[] = {
        {{"--autoplay", "0.8", "--reaction-ms", "150"}, std::nullopt},
        {{"--autoplay", "1.5"}, 2},
        {{"--autoplay", "-0.1"}, 2},
        {{"--autoplay", "1", "--reaction-ms", "-5"}, 2},
    };
    for (const Case& c : cases) {
        Game::GameOptions o;
        EXPECT_EQ(Parse(c.args, o), c.exit) << c.args[1];
        if (!c.exit) {
            ASSERT_TRUE(o.autoplay);
            EXPECT_DOUBLE_EQ(*o.autoplay, 0.8);
            EXPECT_EQ(o.reactionMs, 150);
        }
    }
    // Without flags, autoplay stays empty, which is different from an accuracy of 0.
    Game::GameOptions none;
    EXPECT_EQ(Parse({}, none), std::nullopt);
    EXPECT_FALSE(none.autoplay);
}

TEST(BattleBot, AtFullAccuracyEveryEntryIsRightAndTheAimNeverLands) {
    TestGame g(BotOptions(1.0, 7));
    const int hp = RunPlayer::runPlayer->M_data.Hp;
    g.RunSeconds(10);
    EXPECT_EQ(RunPlayer::runPlayer->M_data.Hp, hp);
    EXPECT_GT(HitManager::Combo, 20);
}

TEST(BattleBot, MistakesFollowTheSeed) {
    const Outcome a = Play(0.5, 3, 8), b = Play(0.5, 3, 8);
    EXPECT_EQ(a.hp, b.hp);
    EXPECT_EQ(a.defeats, b.defeats);
    EXPECT_EQ(a.combo, b.combo);
    // The seed and time are the same as above, so the lost health comes from the lower accuracy
    // alone.
    const Outcome sure = Play(1.0, 3, 8);
    EXPECT_LT(a.hp, sure.hp);  // wrong entries are answered by the enemy
}
