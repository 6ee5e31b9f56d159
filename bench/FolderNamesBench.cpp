// The case-insensitive name lookup in large folders: the kept tables against
// the same lookups without them (a read of the folder each time, the
// layer's own way) and against a bare read with strcasecmp, in the same run;
// and the memory a lookup takes.
//
//   folder_names_bench generate FOLDER NAMES
//       makes FOLDER with NAMES empty files "file0.dat" ...
//   folder_names_bench compare LOOKUPS ROUNDS FOLDER...
//       LOOKUPS lookups of names in another case, in the folders in turn,
//       ROUNDS times with the tables, without, and with the bare read; prints
//       each round's times and ratios, then their medians
//   folder_names_bench memory LOOKUPS FOLDER
//       LOOKUPS lookups in FOLDER with the tables; prints the names kept, the
//       growth of resident memory and the bytes of the folder's names
#include "platform/win32/posix/FolderNames.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

using win32::detail::FolderNameLimits;
using win32::detail::FolderNameLookup;
using win32::detail::kFolderNameLimits;

// Nothing is kept: each lookup reads the folder.
constexpr FolderNameLimits kNoTable = {std::numeric_limits<std::size_t>::max(), 0, 0};

int Generate(const std::filesystem::path& folder, int names)
{
    std::filesystem::create_directories(folder);
    for (int i = 0; i < names; ++i) {
        const std::string path = (folder / ("file" + std::to_string(i) + ".dat")).string();
        const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        if (fd < 0) {
            std::perror(path.c_str());
            return 1;
        }
        ::close(fd);
    }
    return 0;
}

std::size_t CountNames(const std::string& folder, std::size_t* bytes = nullptr)
{
    std::size_t count = 0;
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr)
        return 0;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        ++count;
        if (bytes != nullptr)
            *bytes += name.size();
    }
    ::closedir(dir);
    return count;
}

// The bare read: the first entry equal to `name` by strcasecmp.
std::optional<std::string> BareRead(const std::string& folder, const std::string& name)
{
    std::optional<std::string> found;
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr)
        return found;
    while (const dirent* entry = ::readdir(dir)) {
        if (::strcasecmp(entry->d_name, name.c_str()) == 0 && (!found || *found > entry->d_name))
            found = entry->d_name;
    }
    ::closedir(dir);
    return found;
}

// One lookup: the folder, the name in upper case, whether it exists.
struct Lookup {
    std::string folder;
    std::string name;
};

std::vector<Lookup> MakeLookups(const std::vector<std::string>& folders, int count)
{
    std::vector<std::size_t> sizes;
    for (const std::string& folder : folders)
        sizes.push_back(CountNames(folder));
    std::mt19937 random(20261213);
    std::vector<Lookup> lookups;
    for (int i = 0; i < count; ++i) {
        const std::size_t folder = static_cast<std::size_t>(i) % folders.size();
        // One in eight is a name the folder does not hold.
        const auto number = random() % (sizes[folder] + sizes[folder] / 8 + 1);
        lookups.push_back({folders[folder], "FILE" + std::to_string(number) + ".DAT"});
    }
    return lookups;
}

// Seconds for all the lookups through `find`; `found` counts the answers.
double Time(const std::vector<Lookup>& lookups,
            const std::function<std::optional<std::string>(const Lookup&)>& find,
            std::size_t& found)
{
    found = 0;
    const auto start = std::chrono::steady_clock::now();
    for (const Lookup& lookup : lookups)
        found += find(lookup).has_value() ? 1 : 0;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

int Compare(int count, int rounds, const std::vector<std::string>& folders)
{
    const std::vector<Lookup> lookups = MakeLookups(folders, count);
    std::vector<double> tableVsNone;
    std::vector<double> bareVsNone;
    for (int round = 0; round < rounds; ++round) {
        std::size_t withTables = 0;
        std::size_t without = 0;
        std::size_t bare = 0;
        FolderNameLookup tables(kFolderNameLimits);
        const double tableSeconds = Time(
            lookups, [&](const Lookup& l) { return tables.Find(l.folder, l.name); }, withTables);
        FolderNameLookup none(kNoTable);
        const double noneSeconds = Time(
            lookups, [&](const Lookup& l) { return none.Find(l.folder, l.name); }, without);
        const double bareSeconds =
            Time(lookups, [&](const Lookup& l) { return BareRead(l.folder, l.name); }, bare);
        if (withTables != without || bare != without) {
            std::fprintf(stderr, "answers differ: %zu with tables, %zu without, %zu bare\n",
                         withTables, without, bare);
            return 1;
        }
        tableVsNone.push_back(noneSeconds / tableSeconds);
        bareVsNone.push_back(noneSeconds / bareSeconds);
        std::printf("round %d: %d lookups, %zu found; with tables %.4f s, without %.4f s, "
                    "bare read %.4f s; without/with tables %.2f, without/bare %.2f\n",
                    round + 1, count, without, tableSeconds, noneSeconds, bareSeconds,
                    tableVsNone.back(), bareVsNone.back());
    }
    std::printf("median of %d: without/with tables %.2f, without/bare read %.2f\n", rounds,
                Median(tableVsNone), Median(bareVsNone));
    return 0;
}

long ResidentKilobytes(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0)
            return std::stol(line.substr(std::string(field).size()));
    }
    return -1;
}

int Memory(int count, const std::string& folder)
{
    std::size_t bytes = 0;
    const std::size_t names = CountNames(folder, &bytes);
    const std::vector<Lookup> lookups = MakeLookups({folder}, count);
    const long before = ResidentKilobytes("VmRSS:");
    FolderNameLookup tables(kFolderNameLimits);
    std::size_t found = 0;
    const double seconds =
        Time(lookups, [&](const Lookup& l) { return tables.Find(l.folder, l.name); }, found);
    const long after = ResidentKilobytes("VmRSS:");
    const long growth = (after - before) * 1024;
    const std::size_t kept = tables.KeptNames();
    std::printf("%zu names (%zu bytes of names), %d lookups in %.3f s, %zu found; kept %zu "
                "names; resident memory grew %ld bytes (%.1f bytes a name, %.2f times the "
                "names' bytes); peak resident %ld kB\n",
                names, bytes, count, seconds, found, kept, growth,
                static_cast<double>(growth) / static_cast<double>(names),
                static_cast<double>(growth) / static_cast<double>(bytes),
                ResidentKilobytes("VmHWM:"));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "generate" && argc == 4)
        return Generate(argv[2], std::stoi(argv[3]));
    if (mode == "compare" && argc >= 5)
        return Compare(std::stoi(argv[2]), std::stoi(argv[3]),
                       std::vector<std::string>(argv + 4, argv + argc));
    if (mode == "memory" && argc == 4)
        return Memory(std::stoi(argv[2]), argv[3]);
    std::fprintf(stderr, "usage: folder_names_bench generate FOLDER NAMES\n"
                         "       folder_names_bench compare LOOKUPS ROUNDS FOLDER...\n"
                         "       folder_names_bench memory LOOKUPS FOLDER\n");
    return 2;
}
