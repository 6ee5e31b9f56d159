// These tests run without a display, as "/silent" runs on a machine
// without X: whatever the environment, the display variables are removed
// before any test, so that a message box writes to standard error.
#include <gtest/gtest.h>

#include <cstdlib>

namespace {

class NoDisplayEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
    }
};

const auto* const kNoDisplay = ::testing::AddGlobalTestEnvironment(new NoDisplayEnvironment);

} // namespace
