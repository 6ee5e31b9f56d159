// The cost of resolving below an open folder: a file's replacement and a
// file's read made below a folder handle (CreateFileBeneathW,
// ReplaceFileBeneathW) against the same made by path (CreateFileW,
// MoveFileExW), in the same run, over files in folders three levels deep.
//
//   files_beneath_bench FOLDER FILES ROUNDS
//       makes FILES files of 1 KB below FOLDER; then, ROUNDS times, replaces
//       and reads each of them both ways in turn; prints each round's
//       processor times (user and system: the machine is shared, and its
//       load lengthens the wall time of either) and ratios (by path / below
//       the handle: 1.0 means as fast), then their median
#include "platform/win32/win32.h"

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

const std::string kContent(1024, 'v');

std::wstring Wide(const std::string& text)
{
    return std::wstring(text.begin(), text.end());
}

// The folders of file i, three levels: "d3\s1\t2".
std::string FoldersOf(int i)
{
    std::string folders = "d";
    folders += std::to_string(i % 5);
    folders += "\\s";
    folders += std::to_string(i % 4);
    folders += "\\t";
    folders += std::to_string(i % 3);
    return folders;
}

// "d3\s1\t2\file17.dat"
std::wstring Relative(int i)
{
    std::string path = FoldersOf(i);
    path += "\\file";
    path += std::to_string(i);
    path += ".dat";
    return Wide(path);
}

std::wstring Temporary(int i)
{
    std::string path = FoldersOf(i);
    path += "\\~velk-";
    path += std::to_string(i);
    path += ".dat";
    return Wide(path);
}

bool WriteContent(HANDLE file)
{
    DWORD written = 0;
    bool ok =
        file != INVALID_HANDLE_VALUE &&
        WriteFile(file, kContent.data(), static_cast<DWORD>(kContent.size()), &written, nullptr);
    if (file != INVALID_HANDLE_VALUE)
        CloseHandle(file);
    return ok;
}

bool ReadContent(HANDLE file)
{
    char buffer[2048];
    DWORD read = 0;
    bool ok = file != INVALID_HANDLE_VALUE && ReadFile(file, buffer, sizeof buffer, &read, nullptr);
    if (file != INVALID_HANDLE_VALUE)
        CloseHandle(file);
    return ok && read == kContent.size();
}

// Replaces then reads every file by path; false at the first failure.
bool ByPath(const std::wstring& folder, int files)
{
    for (int i = 0; i < files; ++i) {
        const std::wstring path = folder + L"\\" + Relative(i);
        const std::wstring temporary = folder + L"\\" + Temporary(i);
        if (!WriteContent(CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL, nullptr)) ||
            !MoveFileExW(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING) ||
            !ReadContent(CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                     FILE_ATTRIBUTE_NORMAL, nullptr)))
            return false;
    }
    return true;
}

// The same below the folder's handle.
bool Beneath(HANDLE root, int files)
{
    for (int i = 0; i < files; ++i) {
        const std::wstring path = Relative(i);
        const std::wstring temporary = Temporary(i);
        if (!WriteContent(
                CreateFileBeneathW(root, temporary.c_str(), GENERIC_WRITE, 0, CREATE_NEW)) ||
            !ReplaceFileBeneathW(root, path.c_str(), temporary.c_str()) ||
            !ReadContent(CreateFileBeneathW(root, path.c_str(), GENERIC_READ, 0, OPEN_EXISTING)))
            return false;
    }
    return true;
}

// The processor time of this process so far, user and system.
double ProcessorSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: files_beneath_bench FOLDER FILES ROUNDS\n");
        return 2;
    }
    const std::filesystem::path host = std::filesystem::absolute(argv[1]);
    const int files = std::stoi(argv[2]);
    const int rounds = std::stoi(argv[3]);
    std::filesystem::remove_all(host);
    for (int i = 0; i < files; ++i) {
        std::string folders = FoldersOf(i);
        std::replace(folders.begin(), folders.end(), '\\', '/');
        const std::filesystem::path folder = host / folders;
        std::filesystem::create_directories(folder);
        std::string name = "file";
        name += std::to_string(i);
        name += ".dat";
        std::FILE* out = std::fopen((folder / name).c_str(), "wb");
        std::fwrite(kContent.data(), 1, kContent.size(), out);
        std::fclose(out);
    }
    const std::wstring folder = Wide(host.string());
    HANDLE root = CreateFileW(folder.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (root == INVALID_HANDLE_VALUE) {
        std::fprintf(stderr, "cannot open %s: %u\n", argv[1], GetLastError());
        return 1;
    }
    std::vector<double> ratios;
    for (int round = 1; round <= rounds; ++round) {
        double start = ProcessorSeconds();
        bool pathOk = ByPath(folder, files);
        double byPath = ProcessorSeconds() - start;
        start = ProcessorSeconds();
        bool beneathOk = Beneath(root, files);
        double beneath = ProcessorSeconds() - start;
        if (!pathOk || !beneathOk) {
            std::fprintf(stderr, "round %d failed: %u\n", round, GetLastError());
            return 1;
        }
        ratios.push_back(byPath / beneath);
        std::printf("round %d: by path %.3f s, below the handle %.3f s, ratio %.2f\n", round,
                    byPath, beneath, ratios.back());
    }
    CloseHandle(root);
    std::printf("ratio (by path / below the handle), median of %d: %.2f\n", rounds, Median(ratios));
    std::filesystem::remove_all(host);
    return 0;
}
