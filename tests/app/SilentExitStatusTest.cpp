// The exit status of a "/silent" run.
#include "app/SilentExitStatus.h"

#include <gtest/gtest.h>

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
        // Other values in the 8 bits of an exit status, never 0 or 1.
        {403, 147},
        {256, 255},
        {257, 255},
        {512, 255},
        {-1, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result ? std::to_string(*c.result) : "none");
        EXPECT_EQ(SilentExitStatus(c.result), c.status);
    }
}

} // namespace
