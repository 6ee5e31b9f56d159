// These tests run on a display of their own: an Xvfb server started for
// the test program (Xvfb picks a free display number and reports it).
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/prctl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

class XvfbEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        int pipeFds[2];
        ASSERT_EQ(pipe(pipeFds), 0);
        m_pid = fork();
        ASSERT_GE(m_pid, 0);
        if (m_pid == 0) {
            close(pipeFds[0]);
            prctl(PR_SET_PDEATHSIG, SIGTERM); // also when the tests are killed
            std::string fd = std::to_string(pipeFds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24",
                   "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(pipeFds[1]);
        std::string number;
        pollfd wait{pipeFds[0], POLLIN, 0};
        char ch = 0;
        while (poll(&wait, 1, 20000) > 0 && read(pipeFds[0], &ch, 1) == 1 && ch != '\n')
            number += ch;
        close(pipeFds[0]);
        ASSERT_FALSE(number.empty()) << "Xvfb did not start (is the xvfb package installed?)";
        m_display = ":" + number;
        setenv("DISPLAY", m_display.c_str(), 1);
        unsetenv("WAYLAND_DISPLAY");
        // Events that the tests send (gdk_test_simulate_*) are core X
        // events; GTK must listen to those rather than to XInput 2.
        setenv("GDK_CORE_DEVICE_EVENTS", "1", 1);
        // GTK takes the locale from the environment; the numeric part must
        // end up "C" all the same.
        unsetenv("LC_ALL");
        setenv("LC_NUMERIC", "C.UTF-8", 1);
    }

    void TearDown() override
    {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
    }

private:
    pid_t m_pid = -1;
    std::string m_display;
};

const auto* const kXvfb = ::testing::AddGlobalTestEnvironment(new XvfbEnvironment);

} // namespace
