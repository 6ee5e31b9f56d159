// The posted-message queue of a thread.
#pragma once

#include "platform/win32/WinUser.h"

#include <chrono>
#include <cstddef>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace win32::detail {

class MessageQueue {
public:
    MessageQueue();

    // Any thread. Appends and wakes the owner's loop; false when the queue
    // already holds kLimit messages.
    bool Post(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    // The first message in posting order that passes the filter (PeekMessageW).
    bool Peek(MSG* message, HWND window, UINT filterMin, UINT filterMax, bool remove);
    void Wait();
    // Drops every message of the window.
    void RemoveFor(HWND window);
    void SetWaker(std::function<void()> waker);

    // The most messages that a thread's queue holds, as on Windows.
    static constexpr std::size_t kLimit = 10000;

private:
    std::mutex m_mutex;
    std::condition_variable m_posted;
    std::deque<MSG> m_messages;
    std::function<void()> m_waker;
    std::chrono::steady_clock::time_point m_start;
};

// The calling thread's queue, made on first use.
std::shared_ptr<MessageQueue> CurrentQueue();

} // namespace win32::detail
