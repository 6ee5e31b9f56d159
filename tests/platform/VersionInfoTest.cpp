// Version resources of PE files on disk: GetFileVersionInfoSizeW,
// GetFileVersionInfoW and VerQueryValueW on the fixtures of
// tests/fixtures/pe (made by tests/fixtures/make-pe-fixtures).
#include "platform/win32/win32.h"

#include "tests/common/PeFixtures.h"
#include "tests/common/Poison.h"
#include "tests/common/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

using velk::test::kPoisonDword;
using velk::test::kPoisonError;
using velk::test::TempFolderTest;
using velk::test::Wide;

std::wstring Fixture(const char* name)
{
    return Wide(velk::test::PeFixturePath(name).string());
}

struct Versions {
    DWORD fileMS, fileLS, productMS, productLS;
};

// Reads the file's fixed version part through the three calls, checking
// the buffer protocol on the way; false when the file has none.
bool ReadVersions(const std::wstring& path, Versions& versions)
{
    DWORD handle = kPoisonDword;
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &handle);
    EXPECT_EQ(handle, 0u);
    if (size == 0)
        return false;
    std::vector<BYTE> block(size + 1, 0xCD);
    SetLastError(kPoisonError);
    EXPECT_FALSE(GetFileVersionInfoW(path.c_str(), 0, size - 1, block.data()));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(block[0], 0xCD); // nothing copied
    if (!GetFileVersionInfoW(path.c_str(), 0, size, block.data())) {
        ADD_FAILURE() << "size without block";
        return false;
    }
    EXPECT_EQ(block[size], 0xCD); // nothing beyond the size
    LPVOID value = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(block.data(), L"\\", &value, &length))
        return false;
    EXPECT_EQ(length, sizeof(VS_FIXEDFILEINFO));
    const auto* info = static_cast<const VS_FIXEDFILEINFO*>(value);
    EXPECT_EQ(info->dwSignature, VS_FFI_SIGNATURE);
    versions = {info->dwFileVersionMS, info->dwFileVersionLS, info->dwProductVersionMS,
                info->dwProductVersionLS};
    return true;
}

TEST(VersionInfo, ReadsTheFixedPartOfPeFiles)
{
    const struct {
        const char* name;
        Versions expected;
    } cases[] = {
        // The file version, not the product version.
        {"version-2.0.0.0.dll", {0x00020000, 0x00000000, 0x00090008, 0x00070006}},
        {"version-1.4.9.0.ocx", {0x00010004, 0x00090000, 0x00010004, 0x00090000}},
        // PE32+ (x86-64).
        {"version-1.5.0.0.dll", {0x00010005, 0x00000000, 0x00010005, 0x00000000}},
        {"version-10.2.0.117.exe", {0x000A0002, 0x00000075, 0x000A0002, 0x00000075}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Versions read{};
        ASSERT_TRUE(ReadVersions(Fixture(c.name), read));
        EXPECT_EQ(read.fileMS, c.expected.fileMS);
        EXPECT_EQ(read.fileLS, c.expected.fileLS);
        EXPECT_EQ(read.productMS, c.expected.productMS);
        EXPECT_EQ(read.productLS, c.expected.productLS);
    }
}

TEST(VersionInfo, TakesTheWindowsFormOfThePath)
{
    const std::wstring posix = Fixture("version-2.0.0.0.dll");
    std::vector<wchar_t> windows(GetFullPathNameW(posix.c_str(), 0, nullptr, nullptr));
    ASSERT_GT(GetFullPathNameW(posix.c_str(), static_cast<DWORD>(windows.size()), windows.data(),
                               nullptr),
              0u);
    ASSERT_EQ(windows[0], L'C');
    Versions read{};
    ASSERT_TRUE(ReadVersions(windows.data(), read));
    EXPECT_EQ(read.fileMS, 0x00020000u);
}

TEST(VersionInfo, FilesWithoutVersionGiveZero)
{
    const struct {
        const char* name;
        DWORD error;
    } cases[] = {
        {"no-version.dll", ERROR_RESOURCE_TYPE_NOT_FOUND},
        {"no-resources.dll", ERROR_RESOURCE_DATA_NOT_FOUND},
        {"truncated.dll", ERROR_INVALID_DATA},
        {"garbage.dll", ERROR_RESOURCE_DATA_NOT_FOUND},
        {"missing.dll", ERROR_FILE_NOT_FOUND},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::wstring path = Fixture(c.name);
        SetLastError(kPoisonError);
        EXPECT_EQ(GetFileVersionInfoSizeW(path.c_str(), nullptr), 0u);
        EXPECT_EQ(GetLastError(), c.error);
        std::vector<BYTE> block(4096, 0xCD);
        EXPECT_FALSE(GetFileVersionInfoW(path.c_str(), 0, 4096, block.data()));
        EXPECT_EQ(block[0], 0xCD);
    }
}

class VersionInfoFileTest : public TempFolderTest {
protected:
    void Write(const std::string& bytes)
    {
        std::ofstream(HostOf("probe.dll"), std::ios::binary | std::ios::trunc) << bytes;
    }

    // The outcome for the file as it is now: 0 (no version) or the file
    // version's MS half; never a crash, never a size without a block.
    DWORD Probe()
    {
        const std::wstring path = PathOf(L"probe.dll");
        const DWORD size = GetFileVersionInfoSizeW(path.c_str(), nullptr);
        if (size == 0)
            return 0;
        std::vector<BYTE> block(size);
        if (!GetFileVersionInfoW(path.c_str(), 0, size, block.data())) {
            ADD_FAILURE() << "size without block";
            return 0;
        }
        LPVOID value = nullptr;
        UINT length = 0;
        if (!VerQueryValueW(block.data(), L"\\", &value, &length))
            return 0;
        return static_cast<const VS_FIXEDFILEINFO*>(value)->dwFileVersionMS;
    }
};

TEST_F(VersionInfoFileTest, OtherFilesGiveZero)
{
    for (const std::string& bytes : {std::string(), std::string("MZ"), std::string("plain text\n"),
                                     std::string(4096, '\0')}) {
        SCOPED_TRACE(bytes.size());
        Write(bytes);
        EXPECT_EQ(Probe(), 0u);
    }
    MakeFolder(L"folder.dll");
    EXPECT_EQ(GetFileVersionInfoSizeW(PathOf(L"folder.dll").c_str(), nullptr), 0u);
}

// Every cut of a real file: the version is read whole or not at all.
TEST_F(VersionInfoFileTest, EveryTruncationIsSafe)
{
    const std::string bytes = velk::test::PeFixture("version-2.0.0.0.dll");
    ASSERT_GT(bytes.size(), 1024u);
    for (std::size_t length = 0; length < bytes.size(); ++length) {
        Write(bytes.substr(0, length));
        const DWORD version = Probe();
        if (version != 0 && version != 0x00020000u) {
            ADD_FAILURE() << "cut at " << length << " gives " << version;
            break;
        }
    }
    Write(bytes);
    EXPECT_EQ(Probe(), 0x00020000u);
}

// Every byte of real files damaged in turn: headers, section table and
// resource directory all meet hostile values. Only "no version" or a
// version is acceptable.
TEST_F(VersionInfoFileTest, DamagedBytesAreSafe)
{
    for (const char* name : {"version-2.0.0.0.dll", "version-1.5.0.0.dll"}) {
        SCOPED_TRACE(name);
        const std::string bytes = velk::test::PeFixture(name);
        ASSERT_GT(bytes.size(), 1024u);
        int versions = 0;
        for (std::size_t at = 0; at < bytes.size(); ++at) {
            for (unsigned char mask : {0xFF, 0x80}) {
                std::string damaged = bytes;
                damaged[at] = static_cast<char>(damaged[at] ^ mask);
                Write(damaged);
                if (Probe() != 0)
                    ++versions;
            }
        }
        // Damage outside the parts that are read leaves the version readable.
        EXPECT_GT(versions, 0);
    }
}

} // namespace
