// The current folder, the module path and full paths: one canonical form,
// and the Windows buffer protocol of each.
#include "platform/win32/win32.h"
#include "tests/common/Poison.h"
#include "tests/common/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using velk::test::kPoison;
using velk::test::kPoisonError;
using velk::test::TempFolderTest;

// The tests run with the temporary folder as the current folder, and Folder gives that folder in
// Windows form.
class PathsTest : public TempFolderTest {};

// The text up to "{cwd}" replaced by the current folder, "{up}" by its parent.
std::wstring Expand(std::wstring text, const std::wstring& current)
{
    // The parent is the current folder up to its last backslash: for example, C:\tmp\t1 gives
    // C:\tmp.
    std::wstring parent = current.substr(0, current.find_last_of(L'\\'));
    for (auto [key, value] : {std::pair{std::wstring(L"{cwd}"), current}, std::pair{std::wstring(L"{up}"), parent}}) {
        // Replaces every occurrence of each key, searching again from the start after each
        // replacement.
        for (std::size_t at = text.find(key); at != std::wstring::npos; at = text.find(key))
            text.replace(at, key.size(), value);
    }
    return text;
}

std::wstring FullPath(const wchar_t* path)
{
    // The first call, with size 0, returns the size needed including the terminator; a result of 0
    // means failure and gives <failed>.
    std::vector<wchar_t> buffer(GetFullPathNameW(path, 0, nullptr, nullptr));
    if (buffer.empty())
        return L"<failed>";
    // The second call fills the buffer, which is then read as a null-terminated string.
    GetFullPathNameW(path, static_cast<DWORD>(buffer.size()), buffer.data(), nullptr);
    return buffer.data();
}

TEST_F(PathsTest, FullPathNameGivesTheOneCanonicalForm)
{
    // Slashes and backslashes, repeated separators, dot and dot-dot are all folded; C: and POSIX
    // absolute paths share one root, and D: and share roots are normalised but kept.
    struct Case {
        const wchar_t* input;
        const wchar_t* expected;
    } const cases[] = {
        // Relative to the current folder
        {L"a.txt", L"{cwd}\\a.txt"},
        {L".\\a\\..\\b", L"{cwd}\\b"},
        {L"sub//x\\\\y", L"{cwd}\\sub\\x\\y"},
        {L"sub/x/", L"{cwd}\\sub\\x"},
        {L".", L"{cwd}"},
        {L"..\\", L"{up}"},
        {L"C:", L"{cwd}"},
        {L"c:rel", L"{cwd}\\rel"},
        // Absolute, drive C: (the POSIX root)
        {L"C:\\a\\.\\b\\..\\c", L"C:\\a\\c"},
        {L"c:/a//b/", L"C:\\a\\b"},
        {L"\\a\\b", L"C:\\a\\b"},
        {L"C:\\", L"C:\\"},
        {L"C:\\..\\..\\x", L"C:\\x"},
        // POSIX absolute
        {L"/home/u/app", L"C:\\home\\u\\app"},
        {L"/home/u/./app/../app2", L"C:\\home\\u\\app2"},
        {L"/", L"C:\\"},
        // Other roots are kept (they name nothing here)
        {L"D:\\x\\..\\y", L"D:\\y"},
        {L"\\\\srv\\share\\a\\..\\b", L"\\\\srv\\share\\b"},
    };
    // {cwd} and {up} in the table stand for this folder and its parent.
    const std::wstring current = Folder();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "input " << testing::PrintToString(std::wstring(c.input)));
        const std::wstring expected = Expand(c.expected, current);
        wchar_t buffer[1024];
        // Starts at a deliberately wrong spot, so the checks show that the call set it.
        LPWSTR filePart = buffer + 1000;
        DWORD length = GetFullPathNameW(c.input, 1024, buffer, &filePart);
        EXPECT_EQ(std::wstring(buffer), expected);
        EXPECT_EQ(length, expected.size());
        // The last component, in the buffer; none for a root.
        if (expected == L"C:\\") {
            EXPECT_EQ(filePart, nullptr);
        } else {
            // The last component starts just past the final backslash: in C:\a\c the backslash is
            // at index 4, so it points at index 5, the c.
            EXPECT_EQ(filePart, buffer + expected.rfind(L'\\') + 1);
        }
    }
}

TEST_F(PathsTest, FullPathNameRefusesEmptyAndNull)
{
    SetLastError(kPoisonError);
    wchar_t buffer[16];
    // An empty path is an invalid name, while a null pointer is an invalid parameter.
    EXPECT_EQ(GetFullPathNameW(L"", 16, buffer, nullptr), 0u);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_NAME);
    EXPECT_EQ(GetFullPathNameW(nullptr, 16, buffer, nullptr), 0u);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

// Calls `call(size, buffer)` with a buffer of `size` poisoned characters.
template <typename Call>
std::vector<wchar_t> Poisoned(DWORD size, DWORD& result, Call call)
{
    // Four extra poisoned characters after the size given catch writes past it.
    std::vector<wchar_t> buffer(size + 4, kPoison);
    // The last error is poisoned too, so the checks can tell whether the call changed it.
    SetLastError(kPoisonError);
    result = call(size, buffer.data());
    return buffer;
}

// Too small: the needed size, terminator included, with the buffer and the
// last error untouched; big enough: the length, the text and its terminator.
template <typename Call>
void CheckNeededSizeProtocol(const std::wstring& expected, Call call)
{
    // For a 10-character text, needed is 11: sizes 0 and 10 return 11 and write nothing, while 11
    // and 12 return 10 and write the text and its terminator.
    const DWORD needed = static_cast<DWORD>(expected.size() + 1);
    for (DWORD size : {DWORD{0}, needed - 1, needed, needed + 1}) {
        SCOPED_TRACE(testing::Message() << "size " << size << " (needed " << needed << ")");
        DWORD result = 0;
        std::vector<wchar_t> buffer = Poisoned(size, result, call);
        // The last error stays as poisoned in every case, because a short buffer is not treated as
        // an error in this protocol.
        EXPECT_EQ(GetLastError(), kPoisonError);
        if (size < needed) {
            EXPECT_EQ(result, needed);
            EXPECT_TRUE(std::all_of(buffer.begin(), buffer.end(), [](wchar_t c) { return c == kPoison; }));
        } else {
            EXPECT_EQ(result, expected.size());
            EXPECT_EQ(std::wstring(buffer.data()), expected);
            // Nothing past the terminator may be touched.
            EXPECT_TRUE(std::all_of(buffer.begin() + needed, buffer.end(), [](wchar_t c) { return c == kPoison; }));
        }
    }
}

TEST_F(PathsTest, FullPathNameKeepsTheBufferProtocol)
{
    const std::wstring expected = Folder() + L"\\sub\\file.txt";
    CheckNeededSizeProtocol(expected, [](DWORD size, LPWSTR buffer) {
        // The dot folds away, and the relative input is resolved against the current folder.
        return GetFullPathNameW(L"sub/./file.txt", size, buffer, nullptr);
    });
}

TEST_F(PathsTest, CurrentDirectoryKeepsTheBufferProtocol)
{
    CheckNeededSizeProtocol(Folder(), [](DWORD size, LPWSTR buffer) { return GetCurrentDirectoryW(size, buffer); });
}

TEST_F(PathsTest, ModuleFileNameIsCutToSizeAndTerminated)
{
    wchar_t full[4096];
    const DWORD length = GetModuleFileNameW(nullptr, full, 4096);
    ASSERT_GT(length, 3u);
    const std::wstring expected(full, length);
    // Sizes around the true length: 0, exactly the length, and one or two more.
    for (DWORD size : {DWORD{0}, length, length + 1, length + 2}) {
        SCOPED_TRACE(testing::Message() << "size " << size << " (length " << length << ")");
        DWORD result = 0;
        std::vector<wchar_t> buffer =
            Poisoned(size, result, [](DWORD n, LPWSTR b) { return GetModuleFileNameW(nullptr, b, n); });
        if (size == 0) {
            EXPECT_EQ(result, 0u);
            EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
            // A size of 0 fails and writes nothing.
            EXPECT_EQ(buffer[0], kPoison);
        } else if (size <= length) {
            // Cut to size - 1 characters and terminated; the result is size.
            EXPECT_EQ(result, size);
            EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
            // With size equal to length the last character is dropped to make room for the
            // terminator.
            EXPECT_EQ(std::wstring(buffer.data()), expected.substr(0, size - 1));
            // Nothing at or beyond the size given is written.
            EXPECT_EQ(buffer[size], kPoison);
        } else {
            EXPECT_EQ(result, length);
            EXPECT_EQ(GetLastError(), kPoisonError);
            EXPECT_EQ(std::wstring(buffer.data()), expected);
            EXPECT_EQ(buffer[length + 1], kPoison);
        }
    }
}

TEST_F(PathsTest, ModuleFileNameIsTheRunningProgramInTheCanonicalForm)
{
    wchar_t module[4096];
    ASSERT_GT(GetModuleFileNameW(nullptr, module, 4096), 0u);
    // The module path is already canonical, so full-path expansion leaves it unchanged.
    EXPECT_EQ(FullPath(module), module);
    EXPECT_EQ(std::wstring(module).substr(0, 3), L"C:\\");
    EXPECT_EQ(std::wstring(module).find(L'/'), std::wstring::npos);
    std::wstring name = std::wstring(module).substr(std::wstring(module).rfind(L'\\') + 1);
    // The program's file name has no extension.
    EXPECT_EQ(name, L"test_platform");
    EXPECT_TRUE(PathFileExistsW(module));
    // Another module than the program: none is loaded.
    SetLastError(kPoisonError);
    EXPECT_EQ(GetModuleFileNameW(reinterpret_cast<HMODULE>(0x1000), module, 4096), 0u);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
}

TEST_F(PathsTest, CurrentDirectoryAgreesWithFullPathsWhateverTheCaseGiven)
{
    MakeFolder(L"Sub");
    // The folder is entered by a name in another case with a trailing backslash.
    ASSERT_TRUE(SetCurrentDirectoryW(L"SUB\\"));
    wchar_t current[4096];
    ASSERT_GT(GetCurrentDirectoryW(4096, current), 0u);
    // The folder's real name, as every other call hands it back.
    EXPECT_EQ(std::wstring(current), Folder() + L"\\Sub");
    EXPECT_EQ(FullPath(L"."), current);
    EXPECT_EQ(FullPath(L"..\\Sub\\x"), std::wstring(current) + L"\\x");
}

TEST_F(PathsTest, SetCurrentDirectoryRefusesWhatIsNoFolder)
{
    MakeFile(L"file.txt");
    struct Case {
        const wchar_t* path;
        DWORD error;
    } const cases[] = {
        {L"file.txt", ERROR_DIRECTORY},
        {L"missing", ERROR_FILE_NOT_FOUND},
        {L"missing\\deeper", ERROR_PATH_NOT_FOUND},
        {L"D:\\", ERROR_PATH_NOT_FOUND},
        {L"", ERROR_PATH_NOT_FOUND},
    };
    // A file in place of a folder gives ERROR_DIRECTORY, a missing last name ERROR_FILE_NOT_FOUND,
    // and a missing folder on the way, another drive or the empty path ERROR_PATH_NOT_FOUND.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "path " << testing::PrintToString(std::wstring(c.path)));
        SetLastError(kPoisonError);
        EXPECT_FALSE(SetCurrentDirectoryW(c.path));
        EXPECT_EQ(GetLastError(), c.error);
    }
    wchar_t current[4096];
    GetCurrentDirectoryW(4096, current);
    // Every refusal leaves the current folder where it was.
    EXPECT_EQ(std::wstring(current), Folder());
}

TEST_F(PathsTest, PathsLongerThanMaxPathWorkWithABigEnoughBuffer)
{
    // Five levels of 60 characters: well over 259.
    const std::wstring level(60, L'n');
    std::wstring path = Folder();
    for (int depth = 0; depth < 5; ++depth) {
        // Each level adds a backslash, 60 letters and a digit, 62 characters, so five levels add
        // 310 to the folder's own length.
        path += L"\\" + level + std::to_wstring(depth);
        ASSERT_TRUE(CreateDirectoryW(path.c_str(), nullptr)) << GetLastError();
    }
    ASSERT_GT(path.size(), 300u);
    ASSERT_TRUE(SetCurrentDirectoryW(path.c_str()));

    // A null buffer with size MAX_PATH is too small for this path, so the call returns the size
    // needed including the terminator.
    EXPECT_EQ(GetCurrentDirectoryW(MAX_PATH, nullptr), path.size() + 1);
    std::vector<wchar_t> current(path.size() + 1);
    EXPECT_EQ(GetCurrentDirectoryW(static_cast<DWORD>(current.size()), current.data()), path.size());
    EXPECT_EQ(std::wstring(current.data()), path);
    EXPECT_EQ(FullPath(L"file.bin"), path + L"\\file.bin");

    const std::wstring file = path + L"\\file.bin";
    HANDLE handle = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    CloseHandle(handle);
    EXPECT_TRUE(PathFileExistsW(file.c_str()));
    EXPECT_TRUE(DeleteFileW(file.c_str()));
    // Back in the test folder before the levels are removed, deepest first.
    ASSERT_TRUE(SetCurrentDirectoryW(Folder().c_str()));
    for (int depth = 4; depth >= 0; --depth) {
        EXPECT_TRUE(RemoveDirectoryW(path.c_str())) << GetLastError();
        // Trims the last level, so the next pass removes its parent.
        path.resize(path.rfind(L'\\'));
    }
}

} // namespace
