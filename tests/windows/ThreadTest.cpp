// AfxBeginThread: the procedure runs at once on another thread, and the
// thread object deletes itself.
#include "platform/afx/afxwin.h"
#include "tests/common/WaitFor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

struct ThreadRun {
    HWND window = nullptr;
    std::thread::id thread;
};

UINT ThreadProc(LPVOID parameter)
{
    auto* run = static_cast<ThreadRun*>(parameter);
    run->thread = std::this_thread::get_id();
    PostMessageW(run->window, WM_APP + 2, 0, 0);
    return 0;
}

// Counted down on the thread that deletes its object.
std::atomic<int> liveThreads{0};

class CountedThread : public CWinThread {
public:
    CountedThread(AFX_THREADPROC procedure, LPVOID parameter) : CWinThread(procedure, parameter)
    {
        ++liveThreads;
    }
    ~CountedThread() override { --liveThreads; }
};

TEST(ThreadTest, ProcedureRunsOnAnotherThreadAndTalksBackByMessages)
{
    ThreadRun run;
    run.window = CreateWindowExW(0, L"Static", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                 nullptr, nullptr);
    CWinThread* thread = AfxBeginThread(ThreadProc, &run);
    ASSERT_NE(thread, nullptr);
    WaitMessage();
    MSG message;
    ASSERT_TRUE(PeekMessageW(&message, run.window, 0, 0, PM_REMOVE));
    EXPECT_EQ(message.message, WM_APP + 2u);
    EXPECT_NE(run.thread, std::this_thread::get_id());
    DestroyWindow(run.window);
}

TEST(ThreadTest, ThreadObjectDeletesItselfWhenTheProcedureReturns)
{
    ThreadRun run;
    run.window = CreateWindowExW(0, L"Static", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                 nullptr, nullptr);
    auto* thread = new CountedThread(ThreadProc, &run);
    EXPECT_EQ(liveThreads, 1);
    ASSERT_TRUE(thread->CreateThread());
    WaitMessage();
    velk::test::WaitFor([] { return liveThreads == 0; }, std::chrono::seconds(1));
    EXPECT_EQ(liveThreads, 0);
    MSG message;
    PeekMessageW(&message, run.window, 0, 0, PM_REMOVE);
    DestroyWindow(run.window);
}

} // namespace
