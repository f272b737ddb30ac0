// The engine's text field and scroll view as the results screen uses them: UTF-8 safe editing, the
// input method's composition in place, and a 50-row list that scrolls by wheel, drag and fling and
// draws nothing outside its viewport.
#include <gtest/gtest.h>

#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/render/DrawList.h"
#include "platform/render/InputField.h"
#include "platform/render/ScrollRect.h"
#include "results/InFinish.h"
#include "results/LeaderBoardUI.h"
#include "results/ResultsTestSupport.h"
#include "results/SetNameDialog.h"
#include "stage/RunDemoV2.h"

namespace {

using Engine::KeyCode;
using Engine::TextEvent;
using Harness::TestGame;
using NetTest::TempFolder;

Game::InFinish& Panel() {
    return *Game::RunDemoV2::runDemo->UI_Finish;
}

TEST(TextEntry, EditingStepsOverWholeCodePointsAndShowsTheCompositionInPlace) {
    TempFolder dir;
    NetTest::RawPort refused(false);
    TestGame g(ResultsTest::Options(refused.Url(), "", dir / "prefs"));
    Panel().gameObject().SetActive(true);
    Game::SetNameDialog& dialog = *Panel().nameDialog;
    dialog.gameObject().SetActive(true);
    g.RunFrames(1);  // the dialog binds its confirm handlers before its first frame
    Engine::InputField& field = *dialog.input;
    field.Focus();
    auto commit = [&](const std::string& s) { field.Apply({TextEvent::Kind::Commit, s, 0, KeyCode::None}); };
    auto key = [&](KeyCode k) { field.Apply({TextEvent::Kind::Key, {}, 0, k}); };
    auto compose = [&](const std::string& s, int cursor) {
        field.Apply({TextEvent::Kind::Composition, s, cursor, KeyCode::None});
    };

    commit("小明\xF0\x9F\x98\x80");
    EXPECT_EQ(field.caretPosition(), field.text().size());
    key(KeyCode::Backspace);  // the emoji goes whole
    EXPECT_EQ(field.text(), "小明");
    key(KeyCode::LeftArrow);
    EXPECT_EQ(field.caretPosition(), 3u);
    commit("大");
    EXPECT_EQ(field.text(), "小大明");
    // Composition: shown at the caret in the label, not yet in the text; Backspace and Return belong
    // to the input method meanwhile.
    compose("ㄓㄨ", 2);
    EXPECT_EQ(field.text(), "小大明");
    EXPECT_EQ(field.textComponent->text(), "小大ㄓㄨ明");
    key(KeyCode::Backspace);
    key(KeyCode::Return);
    EXPECT_EQ(field.text(), "小大明");
    EXPECT_FALSE(dialog.SetNameSuccess);
    commit("豬");
    EXPECT_EQ(field.text(), "小大豬明");
    EXPECT_EQ(field.composition(), "");
    EXPECT_EQ(field.textComponent->text(), "小大豬明");
    // Pasted text keeps to one line; ill-formed bytes never enter.
    key(KeyCode::DownArrow);
    commit("a\nb\xFF");
    EXPECT_EQ(field.text(), "小大豬明a b\xEF\xBF\xBD");
    key(KeyCode::Return);  // submits
    EXPECT_TRUE(dialog.SetNameSuccess);
    EXPECT_EQ(Engine::InputField::Focused(), nullptr);
    EXPECT_FALSE(g.input().TextFocused());
}

TEST(TextEntry, KeysGoToTheFocusedFieldAlone) {
    TempFolder dir;
    NetTest::RawPort refused(false);
    TestGame g(ResultsTest::Options(refused.Url(), "", dir / "prefs"));
    g.input().QueueKey(KeyCode::D, true);
    g.RunFrames(1);
    ASSERT_TRUE(Engine::Input::GetKey(KeyCode::D));
    Panel().gameObject().SetActive(true);
    Panel().nameDialog->gameObject().SetActive(true);
    Panel().nameDialog->input->Focus();
    EXPECT_FALSE(Engine::Input::GetKey(KeyCode::D));  // a held key is let go when typing starts
    g.input().QueueKey(KeyCode::A, true);
    g.input().QueueKey(KeyCode::Backspace, true);
    g.RunFrames(1);
    EXPECT_FALSE(Engine::Input::GetKeyDown(KeyCode::A));
    ASSERT_EQ(g.input().TextEvents().size(), 2u);
    EXPECT_EQ(g.input().TextEvents()[0].key, KeyCode::A);
}

TEST(ScrollView, FiftyRowsScrollByWheelDragAndFlingAndStayInTheViewport) {
    TempFolder dir;
    const auto cert = NetTest::MakeCert(dir, "canned");
    NetTest::CannedTlsServer server(cert);
    std::string table;
    for (int i = 0; i < 50; ++i)
        table += (i ? ",p" : "p") + std::to_string(i) + "," + std::to_string(1000 - i);
    server.Answer(200, table);
    TestGame g(ResultsTest::Options(server.Url(), cert.cert, dir / "prefs"));
    Panel().gameObject().SetActive(true);
    Panel().leaderBoardUI->SetActivity();
    g.RunFrames(3);
    ASSERT_EQ(g.host().Report()["leaderboardList"]["rows"].size(), 50u);
    Engine::ScrollRect& scroll =
        *Panel().leaderBoardUI->gameObject().GetComponentInChildren<Engine::ScrollRect>();
    const Engine::Rect view = scroll.ScreenRect();
    EXPECT_GT(scroll.MaxOffset(), 50 * 76 - view.height - 1);
    EXPECT_EQ(scroll.Offset(), 0);

    // Wheel over the list.
    g.input().QueueMouseMove(view.Center());
    g.input().QueueWheel(-2);
    g.RunFrames(1);
    EXPECT_FLOAT_EQ(scroll.Offset(), 240);
    // Drag up by a finger over a few frames, then let go: it glides on, slowing, and stops.
    const Engine::Vector2 c = view.Center();
    g.input().QueueTouch(0, c, Engine::TouchPhase::Began);
    g.RunFrames(1);
    for (int i = 1; i <= 4; ++i) {
        g.input().QueueTouch(0, {c.x, c.y + 30.0f * i}, Engine::TouchPhase::Moved);
        g.RunFrames(1);
    }
    EXPECT_NEAR(scroll.Offset(), 360, 0.5);
    g.input().QueueTouch(0, {c.x, c.y + 120}, Engine::TouchPhase::Ended);
    g.RunFrames(1);
    EXPECT_GT(scroll.Velocity(), 0);
    const float released = scroll.Offset();
    g.RunSeconds(4);
    EXPECT_GT(scroll.Offset(), released + 100);
    EXPECT_EQ(scroll.Velocity(), 0);
    // Never past the end.
    g.input().QueueWheel(-1000);
    g.RunFrames(1);
    EXPECT_FLOAT_EQ(scroll.Offset(), scroll.MaxOffset());

    // Every row is clipped to the viewport when drawn.
    Engine::DrawList list;
    Engine::BuildDrawList(g.world(), list);
    int rowTexts = 0;
    for (const Engine::DrawItem& item : list.items)
        if (item.kind == Engine::DrawItem::Kind::Text && item.clipped) {
            ++rowTexts;
            EXPECT_FLOAT_EQ(item.clip.y, view.y);
            EXPECT_FLOAT_EQ(item.clip.height, view.height);
        }
    EXPECT_EQ(rowTexts, 150);
}

}  // namespace
