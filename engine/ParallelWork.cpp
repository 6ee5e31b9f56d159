// A batch of independent work items spread over the machine's processors.
#include "engine/ParallelWork.h"

#include "platform/afx/afx.h"

#include <algorithm>
#include <atomic>
#include <cwchar>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

unsigned WorkerThreadCount()
{
    wchar_t text[16] = {};
    DWORD length = GetEnvironmentVariableW(L"VELK_WORKER_THREADS", text, 16);
    if (length > 0 && length < 16) {
        wchar_t* end = nullptr;
        unsigned long value = std::wcstoul(text, &end, 10);
        if (end != text && *end == L'\0' && value >= 1 && value <= 256)
            return static_cast<unsigned>(value);
    }
    return std::max(std::thread::hardware_concurrency(), 1u);
}

void RunInParallel(std::size_t count, const std::function<void(std::size_t)>& work)
{
    std::atomic<std::size_t> next{0};
    std::atomic<bool> stopped{false};
    std::mutex failureLock;
    std::exception_ptr failure;

    auto takeItems = [&] {
        for (std::size_t item; !stopped && (item = next++) < count;) {
            try {
                work(item);
            } catch (...) {
                std::lock_guard<std::mutex> guard(failureLock);
                if (!failure)
                    failure = std::current_exception();
                stopped = true;
            }
        }
    };

    const std::size_t threads = std::min<std::size_t>(WorkerThreadCount(), count);
    {
        std::vector<std::jthread> helpers; // joined when the scope ends
        if (threads > 1) {
            try {
                helpers.reserve(threads - 1);
                while (helpers.size() < threads - 1)
                    helpers.emplace_back(takeItems);
            } catch (const std::system_error&) {
                // Fewer helpers: the threads there are take every item.
            }
        }
        takeItems();
    }
    if (failure)
        std::rethrow_exception(failure);
}
