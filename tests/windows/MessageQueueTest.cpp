// The posted-message queue: order, filters, other threads, destroyed windows.
#include "platform/win32/win32.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

class MessageQueueTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_window = CreateWindowExW(0, L"Static", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                  nullptr, nullptr);
        m_other = CreateWindowExW(0, L"Static", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                 nullptr, nullptr);
        ASSERT_NE(m_window, nullptr);
    }
    void TearDown() override
    {
        DestroyWindow(m_window);
        DestroyWindow(m_other);
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        }
    }

    HWND m_window = nullptr;
    HWND m_other = nullptr;
};

TEST_F(MessageQueueTest, PostsFromAnotherThreadArriveInPostingOrder)
{
    std::thread worker([this] {
        for (WPARAM i = 0; i < 500; ++i)
            EXPECT_TRUE(PostMessageW(m_window, WM_APP + 3, i, static_cast<LPARAM>(-1)));
        EXPECT_TRUE(PostMessageW(m_window, WM_APP + 2, 7, 0));
    });
    worker.join();
    MSG message;
    for (WPARAM i = 0; i < 500; ++i) {
        ASSERT_TRUE(PeekMessageW(&message, m_window, 0, 0, PM_REMOVE));
        EXPECT_EQ(message.message, WM_APP + 3u);
        EXPECT_EQ(message.wParam, i);
        EXPECT_EQ(message.lParam, -1); // an int's all-ones survives the trip
    }
    ASSERT_TRUE(PeekMessageW(&message, m_window, 0, 0, PM_REMOVE));
    EXPECT_EQ(message.message, WM_APP + 2u);
    EXPECT_FALSE(PeekMessageW(&message, m_window, 0, 0, PM_REMOVE));
}

TEST_F(MessageQueueTest, AThreadsQueueHoldsTenThousandMessagesAtMost)
{
    // The limit is the thread's, whatever window a message is for.
    for (int i = 0; i < 10000; ++i)
        ASSERT_TRUE(PostMessageW(i % 2 ? m_window : m_other, WM_APP + 3, i, 0)) << i;
    for (HWND window : {m_window, m_other}) {
        SetLastError(0xdeadbeef);
        EXPECT_FALSE(PostMessageW(window, WM_APP + 2, 0, 0));
        EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_QUOTA);
    }
    // One taken out makes room for one.
    MSG message;
    ASSERT_TRUE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(message.wParam, 0u);
    EXPECT_TRUE(PostMessageW(m_window, WM_APP + 2, 7, 0));
    EXPECT_FALSE(PostMessageW(m_window, WM_APP + 2, 8, 0));
    // Nothing refused was queued: the 9,999 left, then the one that fitted.
    for (int i = 1; i < 10000; ++i) {
        ASSERT_TRUE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE));
        ASSERT_EQ(message.wParam, static_cast<WPARAM>(i));
    }
    ASSERT_TRUE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(message.message, WM_APP + 2u);
    EXPECT_EQ(message.wParam, 7u);
    EXPECT_FALSE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(MessageQueueTest, FiltersTakeTheFirstMatchAndLeaveTheRest)
{
    PostMessageW(m_window, WM_APP + 3, 1, 0);
    PostMessageW(m_other, WM_APP, 2, 0);
    PostMessageW(m_window, WM_APP + 3, 3, 0);
    PostMessageW(m_window, WM_APP, 4, 0);
    PostMessageW(m_window, WM_APP, 5, 0);

    MSG message;
    // The first WM_APP of this window, past the WM_APP+3 before it.
    ASSERT_TRUE(PeekMessageW(&message, m_window, WM_APP, WM_APP, PM_REMOVE));
    EXPECT_EQ(message.wParam, 4u);
    // Without PM_REMOVE the message stays.
    ASSERT_TRUE(PeekMessageW(&message, nullptr, WM_APP, WM_APP + 3, PM_NOREMOVE));
    EXPECT_EQ(message.wParam, 1u);
    EXPECT_EQ(message.hwnd, m_window);

    std::vector<WPARAM> rest;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
        rest.push_back(message.wParam);
    EXPECT_EQ(rest, (std::vector<WPARAM>{1, 2, 3, 5}));
}

TEST_F(MessageQueueTest, QueueBelongsToTheWindowsThread)
{
    PostMessageW(m_window, WM_APP, 1, 0);
    bool seenElsewhere = true;
    std::thread([&] {
        MSG message;
        seenElsewhere = PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);
    }).join();
    EXPECT_FALSE(seenElsewhere);
    MSG message;
    EXPECT_TRUE(PeekMessageW(&message, m_window, 0, 0, PM_REMOVE));
}

TEST_F(MessageQueueTest, DestroyedWindowDropsItsMessagesAndRefusesPosts)
{
    PostMessageW(m_window, WM_APP, 1, 0);
    PostMessageW(m_other, WM_APP, 2, 0);
    ASSERT_TRUE(DestroyWindow(m_window));

    SetLastError(0);
    EXPECT_FALSE(PostMessageW(m_window, WM_APP, 3, 0));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);

    MSG message;
    ASSERT_TRUE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(message.hwnd, m_other);
    EXPECT_FALSE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE));

    // A new window never gets the old handle.
    HWND next = CreateWindowExW(0, L"Static", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr,
                                nullptr);
    EXPECT_NE(next, m_window);
    DestroyWindow(next);
}

TEST_F(MessageQueueTest, WaitMessageReturnsOncePosted)
{
    std::thread poster([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        PostMessageW(m_window, WM_APP, 9, 0);
    });
    EXPECT_TRUE(WaitMessage());
    MSG message;
    EXPECT_TRUE(PeekMessageW(&message, m_window, WM_APP, WM_APP, PM_REMOVE));
    poster.join();
}

} // namespace
