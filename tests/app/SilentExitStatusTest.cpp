// The exit status of a "/silent" run.
#include "app/SilentExitStatus.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(SilentExitStatusTest, SuccessIsZeroAndEveryFailureIsNot)
{
    struct Case {
        std::optional<int> result;
        int status;
    };
    const Case cases[] = {
        {0, 0},
        {1, 0},
        {2, 2},
        {7, 7},
        {8, 8},
        {std::nullopt, 4}, // no run started
        // Other values in the 8 bits of an exit status, never 0, 1 or the
        // hand-over's.
        {403, 147},
        {256, 255},
        {257, 255},
        {512, 255},
        {265, 255},
        {521, 255},
        {-1, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result ? std::to_string(*c.result) : "none");
        EXPECT_EQ(SilentExitStatus(c.result, HandOver::None), c.status);
    }
}

TEST(SilentExitStatusTest, AHandOverHasItsOwnStatusAndOneThatDidNotStartFails)
{
    EXPECT_EQ(SilentExitStatus(1, HandOver::Started), 9);
    EXPECT_EQ(SilentExitStatus(1, HandOver::NotStarted), 4);

    // No result, whatever its value, reads as success or as a hand-over.
    for (int result = -1000; result <= 70000; ++result) {
        const int status = SilentExitStatus(result, HandOver::None);
        if (result == 0 || result == 1) {
            EXPECT_EQ(status, 0);
            continue;
        }
        ASSERT_NE(status, 0) << result;
        ASSERT_NE(status, 1) << result; // also the status of a window not shown
        ASSERT_NE(status, kHandOverStatus) << result;
        ASSERT_TRUE(status > 0 && status < 256) << result;
    }
}

} // namespace
