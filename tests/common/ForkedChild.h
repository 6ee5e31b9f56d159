// A function run in a forked copy of the test process, for tests that need a
// second process. The simple form runs an action that opens something, has
// it report, and keeps the child alive, holding what it opened, until the
// parent lets it go:
//     ForkedChild child([&] { return OpenExclusive(path); });
//     ASSERT_EQ(child.Result(), 0u);   // the child now holds the file
//     ... the parent meets the other process's lock ...
//     child.Wait();                    // the child exits, its handles close
// The general form runs a body that signals when it is ready and waits to be
// released, and ends with an exit code:
//     ForkedChild child([&](ForkedChild& self) {
//         ...; self.SignalReady(); self.WaitForRelease(); ...; return 0; });
//     ASSERT_TRUE(child.WaitReady());
//     child.Release();
//     EXPECT_EQ(child.Wait(), 0);
#pragma once

#include "platform/win32/WinTypes.h"

#include <chrono>
#include <functional>

namespace velk::test {

class ForkedChild {
public:
    // Runs `action` in the child, which reports what it returned (0 or a
    // Windows error code: Result) and then stays alive until released.
    explicit ForkedChild(const std::function<DWORD()>& action);
    // Runs `body` in the child; its result is the child's exit code (an
    // exception leaving it gives 255).
    explicit ForkedChild(const std::function<int(ForkedChild&)>& body);
    // Releases the child and waits for it.
    ~ForkedChild();
    ForkedChild(const ForkedChild&) = delete;
    ForkedChild& operator=(const ForkedChild&) = delete;

    // Parent: what the child reported (waits for it); 0xFFFFFFFF when it
    // ended without reporting.
    DWORD Result();
    // Parent: the same, waiting at most `limit`; a child that has not
    // reported by then is ended (SIGKILL) and gives kNoReportInTime.
    static constexpr DWORD kNoReportInTime = 0xFFFFFFFE;
    DWORD ResultWithin(std::chrono::milliseconds limit);
    // Parent: blocks until the child calls SignalReady; false when the child
    // ended without doing so.
    bool WaitReady();
    // Parent: lets a child blocked in WaitForRelease go on.
    void Release();
    // Parent: releases the child and waits for it to end; its exit code, or
    // -1 when a signal ended it.
    int Wait();
    // Parent: ends the child at once (SIGKILL), as a crash or a kill does,
    // and waits for it; -1.
    int Kill();

    // Child side: reports 0 to the parent, and waits until it is released.
    void SignalReady();
    void WaitForRelease();

private:
    void Start(const std::function<int(ForkedChild&)>& body);
    void Report(DWORD code);

    int m_pid = -1;
    int m_reportRead = -1;
    int m_reportWrite = -1;
    int m_releaseRead = -1;
    int m_releaseWrite = -1;
    bool m_reportTaken = false;
    bool m_reported = false;
    DWORD m_report = 0;
    bool m_waited = false;
    int m_exitCode = -1;
};

// True when the tests run with effective user id 0.
bool RunningAsRoot();
// Child side: gives up root for the rest of the process (effective user
// "nobody"); false when that fails.
bool DropRootPrivileges();

} // namespace velk::test
