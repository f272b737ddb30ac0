// Floating messages: each call is its own copy under the message point that rises 60 units and fades
// out over 3 s and is gone 7 s after the call.
#include <gtest/gtest.h>

#include <vector>

#include "frame/MessageUI.h"
#include "harness/TestGame.h"
#include "platform/render/Text.h"

namespace {

using Game::MessageUI;
using Harness::TestGame;

// Looks at the children afresh on each call, so expired messages drop out. The pointers are good
// only until their message is destroyed.
std::vector<Engine::Text*> Messages() {
    std::vector<Engine::Text*> out;
    for (Engine::Transform* child : MessageUI::instance->messagePoint->Children())
        if (auto* t = child->gameObject().GetComponent<Engine::Text>()) out.push_back(t);
    return out;
}

TEST(MessageUI, TwoMessagesInOneFrameRiseAndFadeTogetherThenGo) {
    TestGame g;
    MessageUI& ui = *MessageUI::instance;
    ui.SpawnMessage("上榜了！");
    ui.SpawnMessage("Second");
    auto copies = Messages();
    ASSERT_EQ(copies.size(), 2u);
    EXPECT_NE(copies[0], copies[1]);
    EXPECT_EQ(copies[0]->text(), "上榜了！");
    EXPECT_EQ(copies[1]->text(), "Second");
    // The height and alpha of the first copy serve for both, since messages from the same frame
    // start alike.
    const float y0 = copies[0]->transform().localPosition().y;
    const float alpha0 = copies[0]->color().a;
    EXPECT_GT(alpha0, 0);

    g.RunSeconds(1.5);
    // Halfway through the 3 s, each copy must be strictly between start and end in both height and
    // alpha.
    for (Engine::Text* t : copies) {
        EXPECT_GT(t->transform().localPosition().y, y0);
        EXPECT_LT(t->transform().localPosition().y, y0 + 60);
        EXPECT_GT(t->color().a, 0);
        EXPECT_LT(t->color().a, alpha0);
    }
    // Neither message pushes the other aside: they stay at the same place and fade in step.
    EXPECT_FLOAT_EQ(copies[0]->transform().localPosition().y, copies[1]->transform().localPosition().y);
    EXPECT_FLOAT_EQ(copies[0]->color().a, copies[1]->color().a);
    EXPECT_FLOAT_EQ(copies[0]->transform().localPosition().x, copies[1]->transform().localPosition().x);

    g.RunSeconds(1.5);  // 3 s: risen and invisible, still there
    for (Engine::Text* t : Messages()) {
        EXPECT_FLOAT_EQ(t->transform().localPosition().y, y0 + 60);
        EXPECT_FLOAT_EQ(t->color().a, 0);
    }
    // Now 6.9 s after the call, just short of the 7 s a message lasts; the 0.2 s that follow make
    // it 7.1 s.
    g.RunSeconds(3.9);
    EXPECT_EQ(Messages().size(), 2u);
    g.RunSeconds(0.2);
    EXPECT_TRUE(Messages().empty());
}

TEST(MessageUI, TestMessageShowsTest) {
    TestGame g;
    MessageUI::instance->TestMessage();
    // The count is checked first, as indexing an empty list would be undefined.
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0]->text(), "Test");
}

}  // namespace
