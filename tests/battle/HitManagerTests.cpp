// The command row and its judgement, through the real stage scene in the battle phase.
#include <gtest/gtest.h>

#include "harness/TestGame.h"
#include "platform/anim/Animation.h"
#include "platform/render/Image.h"
#include "runner/RunPlayer.h"

using Game::ArrowState;
using Game::HitManager;
using Harness::TestGame;

namespace {

// The symbols are copied in slot order, so index i is slot i and the empty end slots are included.
// The copy stays valid for comparison after the row has moved.
std::vector<std::string> Symbols(TestGame& g) {
    std::vector<std::string> out;
    for (auto& s : g.Battle().arrowsDatas)
        out.push_back(s.ArrowDriect);
    return out;
}

// Passing true includes inactive widgets, so a hidden arrow that was never destroyed would still
// be counted.
int LiveArrowWidgets(TestGame& g) {
    return static_cast<int>(g.Battle().gameObject().GetComponentsInChildren<Game::Arrow>(true).size());
}

}  // namespace

TEST(HitManager, InitialRowFillsSlotsOneToNMinusTwo) {
    TestGame g;
    auto& row = g.Battle().arrowsDatas;
    // Ten slots hold eight arrows: slot 0 and slot 9 start without a symbol, and slots 1 to 8 are
    // filled.
    ASSERT_EQ(row.size(), 10u);
    EXPECT_EQ(row.front().ArrowDriect, "");
    EXPECT_EQ(row.back().ArrowDriect, "");
    EXPECT_FALSE(row.front().ArrowObj);
    for (std::size_t i = 1; i + 1 < row.size(); ++i) {
        EXPECT_TRUE(row[i].ArrowObj) << i;
        const std::string& s = row[i].ArrowDriect;
        EXPECT_TRUE(s == "⇦" || s == "⇧" || s == "⇨" || s == "⇩") << i << ": " << s;
        // The first arrows stand on their slot positions from the start, without sliding in.
        EXPECT_FLOAT_EQ(row[i].ArrowObj->transform().anchoredPosition().x, row[i].ArrowsPos.x);
    }
    EXPECT_EQ(LiveArrowWidgets(g), 8);
}

TEST(HitManager, MatchAdvancesTheRowAndAddsAHalfTransparentArrowAtTheBack) {
    TestGame g;
    // With a HitCount of 1 the next plain match already meets the attack check.
    g.Battle().HitCount = 1;
    g.RunFrames(2);  // past the enemy's first trick, which would change the row in between
    const auto before = Symbols(g);
    // The reference turns empty when its object is destroyed, which is how the test later sees
    // that the cleared arrow is gone.
    Engine::Ref<Game::Arrow> oldFront = g.Slot(1).ArrowObj;
    g.EnterFront();
    const auto after = Symbols(g);
    // This compares slots 1 to 7 with what stood one place further back. Slot 8 is left out
    // because its symbol is new and has no earlier value to match.
    for (std::size_t i = 1; i + 2 < after.size(); ++i)
        EXPECT_EQ(after[i], before[i + 1]) << i;
    EXPECT_EQ(HitManager::Combo, 1);
    EXPECT_EQ(HitManager::TotlaScore, 1);
    EXPECT_EQ(g.Battle().HitCountSinceAttack(), 0);                 // HitCount 1: attack check met and reset
    EXPECT_EQ(g.Slot(8).ArrowObj.Get(), g.Slot(9).ArrowObj.Get());  // entry slot shares the new widget
    EXPECT_FALSE(oldFront);
    EXPECT_EQ(LiveArrowWidgets(g), 8);  // one created, one destroyed

    g.RunSeconds(0.6);  // fade-in and slide complete
    EXPECT_NEAR(g.Slot(8).ArrowObj->OwnImage().color().a, 0.5f, 1e-4);
    // The new arrow enters from the slot 9 side and must come to rest exactly on the position of
    // slot 8.
    EXPECT_NEAR(g.Slot(8).ArrowObj->transform().anchoredPosition().x, g.Slot(8).ArrowsPos.x, 1e-3);
}

TEST(HitManager, WidgetBecomesOpaqueWhenItEntersSlotFour) {
    TestGame g;
    // The first match adds the arrow in slot 8, and the four after it move it through 7, 6 and 5
    // to 4.
    for (int i = 0; i < 5; ++i)
        g.EnterFront();  // the first battle widget walks from slot 8 to slot 4
    g.RunSeconds(0.6);
    Game::Arrow* entered = g.Slot(4).ArrowObj.Get();
    EXPECT_NEAR(entered->OwnImage().color().a, 1.0f, 1e-4);
    // The arrow added by the second match is one place behind and must still be half transparent,
    // so the change happens at slot 4 and not earlier.
    EXPECT_NEAR(g.Slot(5).ArrowObj->OwnImage().color().a, 0.5f, 1e-4);
}

TEST(HitManager, MismatchThrowsTheFrontAwayAndResetsOnlyTheCombo) {
    TestGame g;
    g.EnterFront();
    g.EnterFront();
    const int score = HitManager::TotlaScore;
    // The row is recorded after the two matches, so before[2] is the arrow that waits right behind
    // the front about to be thrown away.
    const auto before = Symbols(g);
    g.EnterWrong();
    EXPECT_EQ(HitManager::Combo, 0);
    // The best combo keeps the 2 reached before the mistake, and the points already earned stay
    // too.
    EXPECT_EQ(HitManager::MostHightCombo, 2);
    EXPECT_EQ(HitManager::TotlaScore, score);
    EXPECT_EQ(Symbols(g)[1], before[2]);
    // A wrong entry also refills the row at the back, so the number of arrows stays at eight.
    EXPECT_EQ(LiveArrowWidgets(g), 8);
}

TEST(HitManager, ScoreAndStanceFollowTheCombo) {
    struct Case {
        int matches, score;
        const char* stance;
    };
    // 1 point a match below combo 20, then combo / 10; stance switches past 25.
    const Case cases[] = {{19, 19, "Atk1Idle"}, {20, 21, "Atk1Idle"}, {25, 31, "Atk1Idle"},
                          {26, 33, "Atk2Idle"}, {29, 39, "Atk2Idle"}, {30, 42, "Atk2Idle"}};
    TestGame g;
    g.Battle().HitCount = 1000;  // no attack: the stance alone
    int done = 0;
    for (const Case& c : cases) {
        // The cases share one game and their match counts are running totals, so each case only
        // plays the matches still missing and the table must stay in rising order.
        while (done < c.matches) {
            g.EnterFront();
            ++done;
        }
        EXPECT_EQ(HitManager::Combo, c.matches);
        EXPECT_EQ(HitManager::TotlaScore, c.score) << c.matches;
        EXPECT_EQ(Game::RunPlayer::runPlayer->SpriteAni->CurrentStateName(), c.stance) << c.matches;
    }
}

TEST(HitManager, BarrageFrontNeedsEveryRepetitionAndDefersTheAttackCheck) {
    TestGame g;
    g.Battle().HitCount = 1;
    auto& front = g.Slot(1);
    // The barrage is built by hand, so the state, the count and the visible label all have to be
    // set here.
    front.arrowState = ArrowState::Barrage;
    front.BarrageCount = 3;
    Engine::Ref<Engine::Text> label = front.ArrowObj->CountLabel();
    label->gameObject().SetActive(true);
    Engine::Ref<Game::Arrow> widget = front.ArrowObj;

    g.EnterFront();
    // The first repetition takes the count from 3 to 2 and leaves the same widget at the front;
    // the row doesn't move.
    EXPECT_EQ(g.Slot(1).ArrowObj.Get(), widget.Get());
    EXPECT_EQ(label->text(), "2");
    g.EnterFront();
    EXPECT_EQ(label->text(), "1");
    EXPECT_EQ(g.Battle().HitCountSinceAttack(), 2);
    g.JudgeFront();  // within the frame: the cleared widget is still there to look at
    // The label is hidden as soon as the last repetition is judged, while the widget itself lasts
    // until the frame has run.
    EXPECT_FALSE(label->gameObject().activeSelf());
    g.RunFrames(1);
    EXPECT_FALSE(widget);  // cleared from the row and destroyed
    // Each repetition counts as a full match for the combo, not just the one that clears the
    // arrow.
    EXPECT_EQ(HitManager::Combo, 3);
    EXPECT_EQ(g.Battle().HitCountSinceAttack(), 3);  // no attack check on a barrage
    g.EnterFront();
    // The counter had already gone past HitCount during the barrage, so the attack check must
    // accept a larger value. A test for equality would never fire here.
    EXPECT_EQ(g.Battle().HitCountSinceAttack(), 0);  // the next plain match attacks
    // Each repetition's count went to the log.
    std::vector<std::string> lines;
    // The log is searched for the first and last remaining counts, 2 and 0; other lines may stand
    // between them.
    for (auto& l : g.world().logLines())
        lines.push_back(l.text);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "2"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "0"), lines.end());
}

TEST(HitManager, MismatchOnABarrageThrowsTheWholeFrontAway) {
    TestGame g;
    g.Slot(1).arrowState = ArrowState::Barrage;
    g.Slot(1).BarrageCount = 3;
    const std::string second = g.Slot(2).ArrowDriect;
    // A mistake doesn't use up one repetition: all three are lost together with the arrow.
    g.EnterWrong();
    EXPECT_EQ(g.Slot(1).ArrowDriect, second);
    // The count belongs to the arrow and not to the place. If it stayed behind in slot 1, the
    // plain arrow moving up would demand repetitions.
    EXPECT_EQ(g.Slot(1).BarrageCount, 0);
    EXPECT_EQ(HitManager::Combo, 0);
}

TEST(HitManager, DispearFrontClearsTheSlotBehindWithOneEntry) {
    TestGame g;
    g.Slot(1).arrowState = ArrowState::Dispear;
    g.Slot(2).ArrowDriect = g.Slot(1).ArrowDriect;
    // The third symbol is kept because two places are cleared at once, so it should end up at the
    // front.
    const std::string third = g.Slot(3).ArrowDriect;
    g.EnterFront();
    EXPECT_EQ(g.Slot(1).ArrowDriect, third);
    // Two arrows leave, yet combo and score rise by only one, as for a single match. Two new
    // arrows then bring the row back to eight.
    EXPECT_EQ(HitManager::Combo, 1);
    EXPECT_EQ(HitManager::TotlaScore, 1);
    EXPECT_EQ(LiveArrowWidgets(g), 8);
}

TEST(HitManager, DispearFrontTakesOneRepetitionFromABarrageBehind) {
    TestGame g;
    g.Slot(1).arrowState = ArrowState::Dispear;
    g.Slot(2).arrowState = ArrowState::Barrage;
    // A count of 1 is the edge case: the repetition taken from behind brings it to 0, but the
    // arrow isn't removed then. It moves to the front and still needs an entry of its own.
    g.Slot(2).BarrageCount = 1;
    Engine::Ref<Game::Arrow> barrage = g.Slot(2).ArrowObj;
    g.EnterFront();
    ASSERT_EQ(g.Slot(1).ArrowObj.Get(), barrage.Get());
    EXPECT_EQ(g.Slot(1).BarrageCount, 0);
    EXPECT_EQ(barrage->CountLabel()->text(), "0");
    g.EnterFront();  // count 0: a plain match clears it
    EXPECT_FALSE(barrage);
}

// The two matches before the mistake are kept, so the third match reaches 3 and resets the
// counter. Only the combo starts over on a wrong entry.
TEST(HitManager, HitCountThreeCountsAcrossAMismatch) {
    TestGame g;
    g.Battle().HitCount = 3;
    g.EnterFront();
    g.EnterFront();
    g.EnterWrong();
    EXPECT_EQ(g.Battle().HitCountSinceAttack(), 2);
    g.EnterFront();
    EXPECT_EQ(g.Battle().HitCountSinceAttack(), 0);
}

TEST(HitManager, DeadCharacterStillAdvancesButCountsOnlyHits) {
    TestGame g;
    g.Battle().HitCount = 1;
    // This match is made while alive, so combo and score stand at 1 and the attack counter has
    // been reset to 0.
    g.EnterFront();
    // Dead as the battle leaves it: no hit points, so the counter shot of the wrong entry lands on nothing.
    Game::RunPlayer::runPlayer->M_data.Hp = 0;
    Game::RunPlayer::runPlayer->SetPlayerIsDead();
    // Raising HitCount keeps the next match below the attack check, so its effect on the counter,
    // from 0 to 1, can be seen.
    g.Battle().HitCount = 5;
    g.EnterFront();
    EXPECT_EQ(HitManager::Combo, 1);
    EXPECT_EQ(HitManager::TotlaScore, 1);
    EXPECT_EQ(g.Battle().HitCountSinceAttack(), 1);
    g.EnterWrong();
    // A mistake still clears the combo after death, although matches no longer raise it.
    EXPECT_EQ(HitManager::Combo, 0);
    // Neither the fighting stance nor a hit reaction may replace the death animation.
    EXPECT_EQ(Game::RunPlayer::runPlayer->SpriteAni->CurrentStateName(), "Dead");
}

TEST(HitManager, ComboLabelPopsOnCountsAndTheScreenFlashesOnAMistake) {
    TestGame g;
    auto* label = Engine::GameObject::Find("ComboLabel");
    auto* pop = Engine::GameObject::Find("ComboPanel")->GetComponent<Engine::Animation>();
    // The mistake flash is the battle HUD's: an edge vignette over the whole screen.
    auto* mistake = Engine::GameObject::Find("UI_HitBoss")->GetComponent<Engine::Animation>();
    ASSERT_TRUE(label && pop && mistake);
    // Judging without running a frame shows that the pop starts within the judgement itself.
    g.JudgeFront();
    EXPECT_TRUE(pop->IsPlaying());
    g.RunSeconds(0.5);
    g.EnterFront();
    EXPECT_EQ(label->GetComponent<Engine::Text>()->text(), "2");
    g.RunSeconds(0.5);
    EXPECT_FALSE(pop->IsPlaying());
    EXPECT_FALSE(mistake->IsPlaying());
    const std::string front = g.Slot(1).ArrowDriect;
    // The button is chosen to be wrong whatever the front shows: down when it expects up, and up
    // otherwise. Calling it directly runs no frame, so label and flash are checked at once.
    front == "⇧" ? g.Battle().But_Down() : g.Battle().But_UP();
    EXPECT_EQ(label->GetComponent<Engine::Text>()->text(), "0");
    EXPECT_FALSE(pop->IsPlaying());  // a reset shows 0 without the pop
    EXPECT_TRUE(mistake->IsPlaying());
    g.RunFrames(3);
    auto* vignette = Engine::GameObject::Find("MistakeVignette")->GetComponent<Engine::Image>();
    EXPECT_GT(vignette->color().a, 0.3f);
    // The flash must fade out completely; a remainder would leave the edges of the screen tinted.
    g.RunSeconds(0.6);
    EXPECT_FLOAT_EQ(vignette->color().a, 0.0f);
}
