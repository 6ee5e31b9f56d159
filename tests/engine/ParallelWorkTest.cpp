// The worker threads: how many there are, and that each item of a batch is
// worked once.
#include "engine/ParallelWork.h"
#include "tests/common/ScopedEnv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

namespace velk::test {
namespace {

TEST(WorkerThreadCount, TakesAWholeNumberFromTheEnvironmentElseTheMachinesCount)
{
    const unsigned machine = std::max(std::thread::hardware_concurrency(), 1u);
    struct Case {
        const char* value; // nullptr: unset
        unsigned count;
    } cases[] = {
        {"1", 1},         {"3", 3},          {"256", 256},      {nullptr, machine},
        {"", machine},    {"0", machine},    {"257", machine},  {"-2", machine},
        {"4x", machine},  {"many", machine}, {"99999999999999999999", machine},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(unset)");
        ScopedEnv env("VELK_WORKER_THREADS", c.value);
        EXPECT_EQ(WorkerThreadCount(), c.count);
    }
}

TEST(RunInParallel, WorksEveryItemOnceOnAsManyThreadsAsAllowed)
{
    struct Case {
        const char* threads;
        std::size_t items;
    } cases[] = {{"1", 0}, {"1", 50}, {"4", 0}, {"4", 1}, {"4", 200}, {"8", 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.threads) + " threads, " + std::to_string(c.items) + " items");
        ScopedEnv env("VELK_WORKER_THREADS", c.threads);
        std::vector<std::atomic<int>> worked(c.items);
        std::mutex lock;
        std::set<std::thread::id> threads;
        RunInParallel(c.items, [&](std::size_t item) {
            ++worked[item];
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            std::lock_guard<std::mutex> guard(lock);
            threads.insert(std::this_thread::get_id());
        });
        for (std::size_t item = 0; item < c.items; ++item)
            EXPECT_EQ(worked[item], 1) << "item " << item;
        const std::size_t allowed = std::min<std::size_t>(std::stoul(c.threads), c.items);
        EXPECT_LE(threads.size(), allowed);
        if (allowed == 1) {
            EXPECT_EQ(threads, std::set<std::thread::id>{std::this_thread::get_id()});
        } else if (c.items >= 50) {
            EXPECT_GT(threads.size(), 1u); // 200 items of 1 ms are shared
        }
    }
}

TEST(RunInParallel, RethrowsTheFirstFailureOnceEveryThreadHasEnded)
{
    for (const char* threads : {"1", "4"}) {
        SCOPED_TRACE(threads);
        ScopedEnv env("VELK_WORKER_THREADS", threads);
        std::atomic<int> running{0};
        std::atomic<int> started{0};
        auto work = [&](std::size_t item) {
            ++running;
            ++started;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            --running;
            if (item == 10)
                throw std::runtime_error("item 10");
        };
        EXPECT_THROW(
            {
                try {
                    RunInParallel(1000, work);
                } catch (const std::runtime_error& error) {
                    EXPECT_STREQ(error.what(), "item 10");
                    throw;
                }
            },
            std::runtime_error);
        EXPECT_EQ(running, 0);     // nothing still working after the return
        EXPECT_LT(started, 1000);  // the handing out stopped
    }
}

} // namespace
} // namespace velk::test
