// The enemy's tricks on the back of the command row.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "enemies/Enemy.h"
#include "enemies/SmallFish.h"
#include "enemies/SpawnEnemyManager.h"
#include "harness/TestGame.h"
#include "platform/audio/AudioDevice.h"
#include "platform/core/World.h"
#include "runner/RunPlayer.h"

using Game::ArrowState;
using Game::HitManager;
using Harness::TestGame;

namespace {

// Reaches the single tricks, which the enemy keeps to itself.
struct Tricks : Game::Enemy {
    using Game::Enemy::ArrowBarrage;
    using Game::Enemy::ArrowDispear;
    using Game::Enemy::ArrowReverse;
    using Game::Enemy::ArrowSwap;
};

// A battle past the enemy's first trick, its clock held back and every slot plain again.
struct Battle {
    TestGame g;
    Battle() {
        g.RunFrames(2);
        // EnemyAtk_Time is static. A value this large keeps the enemy from playing another trick
        // by itself, so the row changes only when a test calls one.
        HitManager::EnemyAtk_Time = 1e9f;
        Clear();
    }
    std::vector<Game::ArrowsData>& Row() { return g.Battle().arrowsDatas; }
    // Signed on purpose: the loops compare with n() - 2, which would wrap round to a huge number
    // for a row of fewer than two slots if it were unsigned.
    int n() { return static_cast<int>(Row().size()); }
    // Resets the state and the count only. ArrowDriect keeps whatever earlier tricks left there,
    // so tests about directions set or read it themselves.
    void Clear() {
        for (auto& s : Row()) {
            s.arrowState = ArrowState::None;
            s.BarrageCount = 0;
        }
    }
    // Every candidate slot taken except the listed ones.
    void TakeAllBut(std::vector<int> free) {
        // Candidates run from slot 5 to the last but one. With 10 slots that is 5 to 8; the front
        // five and the last slot are left untouched.
        for (int i = 5; i <= n() - 2; ++i)
            if (std::find(free.begin(), free.end(), i) == free.end())
                Row()[i].arrowState = ArrowState::Barrage;
    }
    // Returns a copy, so a snapshot taken before a trick stays as it was for the comparison
    // afterwards.
    std::vector<ArrowState> States() {
        std::vector<ArrowState> out;
        for (auto& s : Row())
            out.push_back(s.arrowState);
        return out;
    }
};

}  // namespace

TEST(EnemyTrick, NothingWhenNoCandidateIsFree) {
    Battle b;
    b.TakeAllBut({});
    const auto before = b.States();
    b.g.Battle().enemy->EnemyHit();
    EXPECT_EQ(b.States(), before);  // slot 4 could still take part in a swap, but no turn is played
    b.Clear();
    // With 6 slots the last candidate would be slot 4, which lies before the first one at 5, so
    // the range is empty although every slot is plain.
    b.Row().resize(6);
    b.g.Battle().enemy->EnemyHit();
    for (auto& s : b.Row())
        EXPECT_EQ(s.arrowState, ArrowState::None);
}

TEST(EnemyTrick, OnlyTheLastCandidateFreeEndsInReverseOrBarrage) {
    Battle b;
    // The trick is drawn at random, so the round is repeated to give each of the four a chance to
    // come up.
    for (int k = 0; k < 40; ++k) {
        b.Clear();
        b.TakeAllBut({b.n() - 2});
        b.g.Battle().enemy->EnemyHit();
        const ArrowState s = b.Row()[b.n() - 2].arrowState;
        EXPECT_TRUE(s == ArrowState::Reverse || s == ArrowState::Barrage) << static_cast<int>(s);
        // Still the mark that TakeAllBut set: the trick must not overwrite a taken neighbour.
        EXPECT_EQ(b.Row()[b.n() - 3].arrowState, ArrowState::Barrage);
    }
}

TEST(EnemyTrick, SecondDispearRerolls) {
    Battle b;
    for (int k = 0; k < 40; ++k) {
        b.Clear();
        // Slot 0 is no candidate itself, yet a vanishing arrow there still rules out a second one
        // anywhere in the row.
        b.Row()[0].arrowState = ArrowState::Dispear;
        // A trick returns false when it could not be played, which tells EnemyHit to draw another.
        EXPECT_FALSE(Tricks::ArrowDispear());
        b.g.Battle().enemy->EnemyHit();
        int dispears = 0;
        for (auto& s : b.Row())
            dispears += s.arrowState == ArrowState::Dispear;
        EXPECT_EQ(dispears, 1);
    }
}

TEST(EnemyTrick, DispearTakesTheDirectionBehindItAndFollowsReverseAndSwap) {
    Battle b;
    auto& row = b.Row();
    // Reverse behind a vanishing arrow: both show the reversed direction.
    b.TakeAllBut({5, 6});
    // One attempt may fail, so it is repeated until it lands. Of the two free slots only 5 will
    // do, since the slot behind 6 is taken.
    while (!Tricks::ArrowDispear()) {
    }
    ASSERT_EQ(row[5].arrowState, ArrowState::Dispear);
    EXPECT_EQ(row[5].ArrowDriect, row[6].ArrowDriect);
    // A copy, because the reverse rewrites the slot's direction in place.
    const std::string before = row[6].ArrowDriect;
    while (!Tricks::ArrowReverse({})) {
    }
    EXPECT_NE(row[6].ArrowDriect, before);
    EXPECT_EQ(row[5].ArrowDriect, row[6].ArrowDriect);

    // Swap of the two behind it: it takes the nearer slot's new direction.
    b.Clear();
    b.TakeAllBut({5, 6, 7});
    row[5].arrowState = ArrowState::Dispear;
    // Slots 6 and 7 need different directions or the swap would not show. Slot 5 starts with the
    // same one as 6, ⇧; after the swap 6 holds ⇩, 7 holds ⇧, and 5 must have followed 6 to ⇩.
    row[6].ArrowDriect = "⇧";
    row[7].ArrowDriect = "⇩";
    row[5].ArrowDriect = "⇧";
    while (!Tricks::ArrowSwap()) {
    }
    EXPECT_EQ(row[6].arrowState, ArrowState::Swap);
    EXPECT_EQ(row[7].arrowState, ArrowState::Swap);
    EXPECT_EQ(row[6].ArrowDriect, "⇩");
    EXPECT_EQ(row[7].ArrowDriect, "⇧");
    EXPECT_EQ(row[5].ArrowDriect, "⇩");
}

TEST(EnemyTrick, BarrageCountsStayWithinTwoToFiveAndShowOnTheLabel) {
    Battle b;
    std::map<int, int> seen;
    for (int k = 0; k < 200; ++k) {
        b.Clear();
        // On a plain row the first attempt has to succeed, so no retry loop is used here.
        ASSERT_TRUE(Tricks::ArrowBarrage());
        for (auto& s : b.Row())
            if (s.arrowState == ArrowState::Barrage) {
                ++seen[s.BarrageCount];
                ASSERT_TRUE(s.ArrowObj->CountLabel());
                EXPECT_TRUE(s.ArrowObj->CountLabel()->gameObject().activeSelf());
                EXPECT_EQ(s.ArrowObj->CountLabel()->text(), std::to_string(s.BarrageCount));
            }
    }
    // The map is sorted by key, so its ends are the smallest and largest count drawn. Four
    // different keys between 2 and 5 mean that each of those values came up in the 200 rounds.
    EXPECT_EQ(seen.begin()->first, 2);
    EXPECT_EQ(seen.rbegin()->first, 5);
    EXPECT_EQ(seen.size(), 4u);
}

TEST(EnemyTrick, SwappedPairLandsTwoAttacksWhenBothTimesRunOut) {
    // Against the same play without the swap, so the enemy's own first trick counts on both sides.
    auto hpLost = [](bool swap) {
        Battle b;
        auto& player = Game::RunPlayer::runPlayer->M_data;
        player.Hp = 100;
        // Each attack that lands costs 3 Hp whatever the defence is, so the two swapped slots make
        // a difference of 6. Hp is set to 100 so that the loss can be read off directly.
        b.g.Battle().enemy->ATK = player.NowDef + 3;
        if (swap)
            while (!Tricks::ArrowSwap()) {
            }
        // Long enough for the time of both swapped arrows to run out without any input.
        b.g.RunSeconds(5.5);
        return 100 - player.Hp;
    };
    EXPECT_EQ(hpLost(true) - hpLost(false), 6);
}

TEST(EnemyTrick, TheFourTricksAreDrawnEvenly) {
    Battle b;
    std::map<ArrowState, int> count;
    const int draws = 4000;
    for (int k = 0; k < draws; ++k) {
        b.Clear();
        b.g.Battle().enemy->EnemyHit();
        std::map<ArrowState, int> here;
        for (auto& s : b.Row())
            ++here[s.arrowState];
        // Counts each state once a round however many slots carry it; a swap marks two and would
        // otherwise weigh double.
        for (auto [state, c] : here)
            if (state != ArrowState::None) ++count[state];
    }
    // For an even draw the share over 4000 rounds has a standard deviation of about 0.007, so a
    // tolerance of 0.03 leaves more than four of them before chance alone fails the test.
    for (ArrowState s : {ArrowState::Reverse, ArrowState::Barrage, ArrowState::Dispear, ArrowState::Swap})
        EXPECT_NEAR(count[s] / static_cast<double>(draws), 0.25, 0.03) << static_cast<int>(s);
}

TEST(EnemyTrick, SmallFishOnlyReversesAndNeverLandsOnExpiry) {
    auto hpLost = [](bool fishTricks) {
        Battle b;
        auto& player = Game::RunPlayer::runPlayer->M_data;
        player.Hp = 100;
        b.g.Battle().enemy->ATK = player.NowDef + 3;
        Game::SmallFish* fish = nullptr;
        // Creates the prefabs in turn until one proves to be a SmallFish and destroys the others
        // at once, so they do not join the battle.
        for (const auto& prefab : Game::SpawnEnemyManager::instance->enemiesPrefabs) {
            Game::Enemy* e = Engine::Instantiate(prefab);
            fish = dynamic_cast<Game::SmallFish*>(e);
            if (!fish)
                Engine::Destroy(&e->gameObject());
            else
                break;
        }
        EXPECT_TRUE(fish);
        // A gtest ASSERT needs a function returning void and cannot be used here. The EXPECT above
        // has already failed the test; this return only avoids using the null pointer.
        if (!fish) return -1;
        if (fishTricks)
            for (int k = 0; k < 3; ++k) {
                // The fish is not the battle's enemy, yet its trick works on the battle's row.
                fish->EnemyHit();
                for (int i = 5; i <= b.n() - 2; ++i) {
                    const ArrowState s = b.Row()[i].arrowState;
                    EXPECT_TRUE(s == ArrowState::None || s == ArrowState::Reverse) << static_cast<int>(s);
                }
            }
        int reversed = 0;
        for (auto& slot : b.Row())
            reversed += slot.arrowState == ArrowState::Reverse;
        // Three calls leave three reversed slots, so each call took a slot that was still plain.
        EXPECT_EQ(reversed, fishTricks ? 3 : 0);
        Engine::Destroy(&fish->gameObject());  // before it could start and take the battle over
        b.g.RunSeconds(5.5);
        return 100 - player.Hp;
    };
    EXPECT_EQ(hpLost(true), hpLost(false));
}

TEST(EnemyTrick, EachTrickCarriesItsOwnMark) {
    struct Case {
        ArrowState state;
        // A plain function pointer is enough because the lambdas below capture nothing; they also
        // hide that ArrowReverse takes an argument.
        bool (*play)();
    };
    const Case cases[] = {
        {ArrowState::Reverse, [] { return Tricks::ArrowReverse({}); }},
        {ArrowState::Barrage, [] { return Tricks::ArrowBarrage(); }},
        {ArrowState::Dispear, [] { return Tricks::ArrowDispear(); }},
        {ArrowState::Swap, [] { return Tricks::ArrowSwap(); }},
    };
    std::vector<std::string> marks;
    for (const Case& c : cases) {
        // A new battle for each trick gives it a plain row, so the first attempt must succeed.
        Battle b;
        ASSERT_TRUE(c.play());
        for (auto& s : b.Row()) {
            if (s.arrowState != c.state) continue;
            // A barrage is marked by its count label alone, which reads "×3" inside the plate.
            const bool barrage = c.state == ArrowState::Barrage;
            Engine::Text* mark = barrage ? s.ArrowObj->CountLabel() : s.ArrowObj->Mark();
            ASSERT_TRUE(mark);
            EXPECT_TRUE(mark->gameObject().activeSelf());
            EXPECT_FALSE(mark->text().empty());
            if (barrage) {
                EXPECT_FALSE(s.ArrowObj->Mark()->gameObject().activeSelf());
            }
            // The label holds the bare number, so the sign is added here to compare the mark as
            // the player reads it. The loop then stops, since a swap would add the same mark
            // twice.
            marks.push_back(barrage ? "×" + mark->text() : mark->text());
            break;
        }
    }
    ASSERT_EQ(marks.size(), 4u);
    // unique only drops equal neighbours, hence the sort. It returns the end exactly when no two
    // marks are alike.
    std::sort(marks.begin(), marks.end());
    EXPECT_EQ(std::unique(marks.begin(), marks.end()), marks.end());
}
