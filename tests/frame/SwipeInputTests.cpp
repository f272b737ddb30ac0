// The swipe rule the battle and the tutorial share: the dominant axis decides, with no minimum length.
#include <gtest/gtest.h>

#include "frame/SwipeInput.h"

namespace {

using Game::SwipeInput;
using Game::SwipeRead;

TEST(SwipeInput, TheDominantAxisDecides) {
    // A null symbol marks the reads that have no arrow, Diagonal and Tap, for which Symbol must
    // return null.
    struct Case {
        Engine::Vector2 d;
        SwipeRead read;
        const char* symbol;
    };
    // 100 against 99 decides, while equal lengths do not, even with opposite signs as in (-40,
    // 40). Positive y is up, and (-1, 0) is already a swipe.
    for (const Case& c :
         {Case{{100, 99}, SwipeRead::Right, "⇨"}, Case{{99, 100}, SwipeRead::Up, "⇧"},
          Case{{-1, 0}, SwipeRead::Left, "⇦"}, Case{{0.5f, -3}, SwipeRead::Down, "⇩"},
          Case{{100, 100}, SwipeRead::Diagonal, nullptr}, Case{{-40, 40}, SwipeRead::Diagonal, nullptr},
          Case{{0, 0}, SwipeRead::Tap, nullptr}}) {
        SCOPED_TRACE(testing::Message() << c.d.x << ", " << c.d.y);
        EXPECT_EQ(SwipeInput::Read(c.d), c.read);
        if (c.symbol)
            EXPECT_STREQ(SwipeInput::Symbol(c.read), c.symbol);
        else
            EXPECT_EQ(SwipeInput::Symbol(c.read), nullptr);
    }
}

}  // namespace
