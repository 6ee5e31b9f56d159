// A whole update run over an installation that is already up to date.
//
//   no_change_bench generate PRODUCT_FOLDER FILES MEGABYTES
//       writes FILES files of MEGABYTES in all, in sub-folders, and a
//       "checksums.md5" beside the folder in md5sum's format
//   no_change_bench run APPLICATION_FOLDER
//       runs one update there (proxy and trust from the environment) and
//       prints "result=R seconds=S peak_rss_kb=K"
#include "bench/TimedUpdateRun.h"
#include "support/Md5.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

int Generate(const std::filesystem::path& folder, int files, long megabytes)
{
    std::uint64_t state = 0x243F6A8885A308D3ull;
    auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    };
    std::int64_t total = static_cast<std::int64_t>(megabytes) << 20;
    std::int64_t average = total / files;
    std::ofstream sums(folder.parent_path() / "checksums.md5", std::ios::binary);
    std::string content;
    for (int i = 0; i < files; ++i) {
        // Sizes spread from a fifth of the average to nine fifths of it.
        std::int64_t size = average / 5 + static_cast<std::int64_t>(next() % (average * 8 / 5));
        content.resize(static_cast<std::size_t>(size));
        for (std::size_t at = 0; at < content.size(); at += 8) {
            std::uint64_t word = next();
            for (std::size_t b = 0; b < 8 && at + b < content.size(); ++b)
                content[at + b] = "velkupdate\n"[(word >> (b * 8)) % 11];
        }
        std::string relative =
            "dir" + std::to_string(i % 50) + "/sub" + std::to_string(i % 7) + "/file" +
            std::to_string(i) + (i % 3 == 0 ? ".dll" : ".dat");
        std::filesystem::path path = folder / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary).write(content.data(),
                                                   static_cast<std::streamsize>(content.size()));
        CString md5 = ComputeMD5Hex(content);
        for (int c = 0; c < md5.GetLength(); ++c)
            sums.put(static_cast<char>(md5[c]));
        sums << "  " << relative << "\n";
    }
    return 0;
}

int Run(const std::filesystem::path& folder)
{
    return TimedUpdateRun(folder) == UpdateResult::UpToDate ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "generate" && argc == 5)
        return Generate(argv[2], std::stoi(argv[3]), std::stol(argv[4]));
    if (mode == "run" && argc == 3)
        return Run(argv[2]);
    std::fprintf(stderr, "usage: no_change_bench generate FOLDER FILES MEGABYTES\n"
                         "       no_change_bench run APPLICATION_FOLDER\n");
    return 2;
}
