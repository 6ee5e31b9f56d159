// Two processes creating the same missing file at once: each either writes
// into the one file that stays, or fails with a sharing violation; nothing
// that a process wrote is lost with a file that the other took back.
#include "platform/afx/afx.h"
#include "tests/common/ForkedChild.h"
#include "tests/common/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/mman.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace {

using velk::test::ForkedChild;

// Shared by both processes: the round both go in, and what each did in it.
struct Rounds {
    std::atomic<int> go{0};
    std::atomic<int> childDone{0};
    std::atomic<int> childError{0};
};

// Spins until `value` reaches `round`, so that both processes go at the
// same moment, and gives up the processor when that takes long (a loaded
// machine); false after 10 s.
bool Reach(const std::atomic<int>& value, int round)
{
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (int spins = 0; value.load(std::memory_order_acquire) < round; ++spins) {
        if (spins % 4096 == 4095) {
            if (std::chrono::steady_clock::now() > limit)
                return false;
            std::this_thread::yield();
        }
    }
    return true;
}

// Creates or appends to `path` as the log does; 0 when `marker` went in,
// else the Windows error of the failure.
DWORD AppendMarker(const CString& path, const std::string& marker)
{
    try {
        CFile file(path, CFile::modeWrite | CFile::modeCreate | CFile::modeNoTruncate);
        file.SeekToEnd();
        file.Write(marker.data(), static_cast<UINT>(marker.size()));
        return 0;
    } catch (CFileException* error) {
        DWORD code = static_cast<DWORD>(error->m_lOsError);
        error->Delete();
        return code == 0 ? ERROR_GEN_FAILURE : code;
    }
}

class CreateRaceTest : public velk::test::TempFolderTest {};

TEST_F(CreateRaceTest, ACreatorThatLosesTheLockLeavesTheOtherProcessesFile)
{
    constexpr int kRounds = 3000;
    void* memory = mmap(nullptr, sizeof(Rounds), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(memory, MAP_FAILED);
    auto* rounds = new (memory) Rounds;
    const CString path = Win("race.log");

    ForkedChild child([&](ForkedChild&) {
        for (int round = 1; round <= kRounds; ++round) {
            if (!Reach(rounds->go, round))
                return 1;
            DWORD error = AppendMarker(path, "C" + std::to_string(round) + ";");
            rounds->childError.store(static_cast<int>(error), std::memory_order_relaxed);
            rounds->childDone.store(round, std::memory_order_release);
        }
        return 0;
    });

    int lost = 0;
    int refused = 0;
    for (int round = 1; round <= kRounds; ++round) {
        DeleteFileW(path);
        rounds->go.store(round, std::memory_order_release);
        const std::string parentMarker = "P" + std::to_string(round) + ";";
        DWORD parentError = AppendMarker(path, parentMarker);
        ASSERT_TRUE(Reach(rounds->childDone, round)) << "the child stopped in round " << round;
        DWORD childError = static_cast<DWORD>(rounds->childError.load(std::memory_order_relaxed));
        for (DWORD error : {parentError, childError}) {
            if (error != 0) {
                EXPECT_EQ(error, ERROR_SHARING_VIOLATION) << "round " << round;
                ++refused;
            }
        }
        const std::string content = ReadAll(L"race.log");
        const std::string childMarker = "C" + std::to_string(round) + ";";
        bool parentIn = content.find(parentMarker) != std::string::npos;
        bool childIn = content.find(childMarker) != std::string::npos;
        if (parentIn != (parentError == 0) || childIn != (childError == 0)) {
            ++lost;
            ADD_FAILURE() << "round " << round << ": file \"" << content << "\", parent error "
                          << parentError << ", child error " << childError;
            if (lost > 5)
                break;
        }
    }
    EXPECT_EQ(child.Wait(), 0);
    EXPECT_EQ(lost, 0);
    // Most rounds go through for both: the check is not a run of refusals.
    EXPECT_LT(refused, kRounds);
    rounds->~Rounds();
    munmap(memory, sizeof(Rounds));
}

} // namespace
