// A function run in a forked copy of the test process (fork and two pipes).
#include "tests/common/ForkedChild.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <stdexcept>

namespace velk::test {

namespace {

void CloseFd(int& fd)
{
    if (fd >= 0) {
        close(fd);
        fd = -1;
    }
}

} // namespace

ForkedChild::ForkedChild(const std::function<DWORD()>& action)
{
    Start([&action](ForkedChild& self) {
        self.Report(action());
        self.WaitForRelease();
        return 0;
    });
}

ForkedChild::ForkedChild(const std::function<int(ForkedChild&)>& body)
{
    Start(body);
}

void ForkedChild::Start(const std::function<int(ForkedChild&)>& body)
{
    int report[2];
    int release[2];
    if (pipe(report) != 0)
        throw std::runtime_error("pipe failed");
    if (pipe(release) != 0) {
        close(report[0]);
        close(report[1]);
        throw std::runtime_error("pipe failed");
    }
    m_reportRead = report[0];
    m_reportWrite = report[1];
    m_releaseRead = release[0];
    m_releaseWrite = release[1];

    m_pid = fork();
    if (m_pid < 0)
        throw std::runtime_error("fork failed");
    if (m_pid == 0) {
        CloseFd(m_reportRead);
        CloseFd(m_releaseWrite);
        int code = 255;
        try {
            code = body(*this);
        } catch (...) {
        }
        std::_Exit(code); // no test framework clean-up in the child
    }
    CloseFd(m_reportWrite);
    CloseFd(m_releaseRead);
}

ForkedChild::~ForkedChild()
{
    Wait();
    CloseFd(m_reportRead);
}

DWORD ForkedChild::Result()
{
    if (!m_reportTaken) {
        m_reportTaken = true;
        m_reported = m_reportRead >= 0 && read(m_reportRead, &m_report, sizeof m_report) ==
                                              static_cast<ssize_t>(sizeof m_report);
    }
    return m_reported ? m_report : 0xFFFFFFFF;
}

DWORD ForkedChild::ResultWithin(std::chrono::milliseconds limit)
{
    if (!m_reportTaken && m_reportRead >= 0) {
        pollfd ready{m_reportRead, POLLIN, 0};
        const auto deadline = std::chrono::steady_clock::now() + limit;
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            const int polled = poll(&ready, 1, static_cast<int>(std::max<long long>(left.count(), 0)));
            if (polled > 0)
                break;
            if (polled == 0 || errno != EINTR) {
                Kill();
                m_reportTaken = true;
                m_reported = false;
                return kNoReportInTime;
            }
        }
    }
    return Result();
}

bool ForkedChild::WaitReady()
{
    Result();
    return m_reported;
}

void ForkedChild::Release()
{
    CloseFd(m_releaseWrite);
}

int ForkedChild::Wait()
{
    Release();
    if (m_waited || m_pid <= 0)
        return m_exitCode;
    int status = 0;
    pid_t ended = -1;
    do {
        ended = waitpid(m_pid, &status, 0);
    } while (ended < 0 && errno == EINTR);
    m_waited = true;
    m_exitCode = ended == m_pid && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return m_exitCode;
}

int ForkedChild::Kill()
{
    if (!m_waited && m_pid > 0)
        kill(m_pid, SIGKILL);
    return Wait();
}

void ForkedChild::SignalReady()
{
    Report(0);
}

void ForkedChild::Report(DWORD code)
{
    if (write(m_reportWrite, &code, sizeof code) != static_cast<ssize_t>(sizeof code))
        std::_Exit(254);
}

void ForkedChild::WaitForRelease()
{
    char byte = 0;
    while (read(m_releaseRead, &byte, 1) > 0) {
    }
}

bool RunningAsRoot()
{
    return geteuid() == 0;
}

bool DropRootPrivileges()
{
    return seteuid(65534) == 0;
}

} // namespace velk::test
