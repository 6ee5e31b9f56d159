// Posted messages: each thread's queue, PostMessageW, PeekMessageW and
// DispatchMessageW.
#include "platform/win32/MessageQueue.h"

#include "platform/win32/WinError.h"
#include "platform/win32/WindowObject.h"

#include <algorithm>
#include <utility>

namespace win32::detail {

// ---------------------------------------------------------------------------
// helpers
// ---------------------------------------------------------------------------
namespace {

bool Passes(const MSG& message, HWND window, UINT filterMin, UINT filterMax)
{
    if (window && message.hwnd != window)
        return false;
    if (filterMin == 0 && filterMax == 0)
        return true;
    return message.message >= filterMin && message.message <= filterMax;
}

} // namespace

// ---------------------------------------------------------------------------
// MessageQueue
// ---------------------------------------------------------------------------

MessageQueue::MessageQueue() : m_start(std::chrono::steady_clock::now())
{
}

bool MessageQueue::Post(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    std::function<void()> waker;
    {
        std::lock_guard lock(m_mutex);
        if (m_messages.size() >= kLimit)
            return false;
        auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - m_start);
        m_messages.push_back(
            MSG{window, message, wParam, lParam, static_cast<DWORD>(elapsed.count()), POINT{0, 0}});
        waker = m_waker;
    }
    m_posted.notify_all();
    if (waker)
        waker();
    return true;
}

bool MessageQueue::Peek(MSG* message, HWND window, UINT filterMin, UINT filterMax, bool remove)
{
    std::lock_guard lock(m_mutex);
    auto found = std::find_if(m_messages.begin(), m_messages.end(), [&](const MSG& queued) {
        return Passes(queued, window, filterMin, filterMax);
    });
    if (found == m_messages.end())
        return false;
    if (message)
        *message = *found;
    if (remove)
        m_messages.erase(found);
    return true;
}

void MessageQueue::Wait()
{
    std::unique_lock lock(m_mutex);
    m_posted.wait(lock, [this] { return !m_messages.empty(); });
}

void MessageQueue::RemoveFor(HWND window)
{
    std::lock_guard lock(m_mutex);
    std::erase_if(m_messages, [window](const MSG& queued) { return queued.hwnd == window; });
}

void MessageQueue::SetWaker(std::function<void()> waker)
{
    std::lock_guard lock(m_mutex);
    m_waker = std::move(waker);
}

std::shared_ptr<MessageQueue> CurrentQueue()
{
    thread_local std::shared_ptr<MessageQueue> queue = std::make_shared<MessageQueue>();
    return queue;
}

} // namespace win32::detail

// ---------------------------------------------------------------------------
// public functions
// ---------------------------------------------------------------------------

using win32::detail::CurrentQueue;

BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto queue = win32::detail::QueueOfWindow(window);
    if (!queue) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (!queue->Post(window, message, wParam, lParam)) {
        SetLastError(ERROR_NOT_ENOUGH_QUOTA);
        return FALSE;
    }
    return TRUE;
}

BOOL PeekMessageW(LPMSG message, HWND window, UINT filterMin, UINT filterMax, UINT removeFlags)
{
    return CurrentQueue()->Peek(message, window, filterMin, filterMax,
                                (removeFlags & PM_REMOVE) != 0)
               ? TRUE
               : FALSE;
}

BOOL WaitMessage()
{
    CurrentQueue()->Wait();
    return TRUE;
}

LRESULT DispatchMessageW(const MSG* message)
{
    if (!message || !message->hwnd)
        return 0;
    return SendMessageW(message->hwnd, message->message, message->wParam, message->lParam);
}

BOOL TranslateMessage(const MSG*)
{
    // Characters come from the window system as text, never as key messages.
    return FALSE;
}

void win32::host::SetMessageWaker(std::function<void()> waker)
{
    CurrentQueue()->SetWaker(std::move(waker));
}
