// Runs the calling thread's posted messages as a modal loop would, for
// tests without a window system.
#pragma once

#include "platform/win32/win32.h"

namespace velk::test {

// Dispatches every queued message (and those they post), each through the
// dialog keyboard of its top-level dialog; the number dispatched.
inline int PumpMessages()
{
    int count = 0;
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        ++count;
        HWND top = message.hwnd;
        for (HWND parent = GetParent(top); parent; parent = GetParent(parent))
            top = parent;
        if (!IsDialogMessageW(top, &message))
            DispatchMessageW(&message);
    }
    return count;
}

} // namespace velk::test
