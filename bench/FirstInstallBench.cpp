// A whole update run that installs a product of many small files into an
// empty folder.
//
//   first_install_bench generate PRODUCT_FOLDER FILES FOLDERS BYTES
//       writes FILES files of BYTES each, spread over FOLDERS folders
//   first_install_bench run APPLICATION_FOLDER
//       runs one update there (proxy and trust from the environment) and
//       prints "result=R seconds=S peak_rss_kb=K"
//   first_install_bench fetch MD5_LIST
//       only the run's download requests: asks for the body of each MD5 of
//       the list (one a line) through the client, into memory, and prints
//       "failed=F bytes=B"
#include "bench/TimedUpdateRun.h"
#include "client/CMAJWeb.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

int Generate(const std::filesystem::path& folder, int files, int folders, std::size_t bytes)
{
    std::uint64_t state = 0x9E3779B97F4A7C15ull;
    std::string content(bytes, '\0');
    for (int i = 0; i < files; ++i) {
        for (char& c : content) {
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            c = "velkupdate 0123456789\n"[state % 22];
        }
        std::filesystem::path path =
            folder / ("dir" + std::to_string(i % folders)) / ("file" + std::to_string(i) + ".dat");
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary)
            .write(content.data(), static_cast<std::streamsize>(content.size()));
    }
    return 0;
}

int Run(const std::filesystem::path& folder)
{
    return TimedUpdateRun(folder) == UpdateResult::Updated ? 0 : 1;
}

int Fetch(const std::filesystem::path& list)
{
    BenchReport report;
    CMAJWeb web(L"tester", L"secret", L"VELK", &report);
    std::ifstream md5s(list);
    int failed = 0;
    std::uint64_t bytes = 0;
    for (std::string md5; std::getline(md5s, md5);) {
        std::string body;
        web.BuildLoginForm(body);
        body += "&fichier=" + md5;
        std::string answer;
        std::int64_t received = 0;
        if (web.PostRequest(body, answer, &received, 1))
            bytes += answer.size();
        else
            ++failed;
    }
    std::printf("failed=%d bytes=%llu\n", failed, static_cast<unsigned long long>(bytes));
    return failed == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "generate" && argc == 6)
        return Generate(argv[2], std::stoi(argv[3]), std::stoi(argv[4]), std::stoul(argv[5]));
    if (mode == "run" && argc == 3)
        return Run(argv[2]);
    if (mode == "fetch" && argc == 3)
        return Fetch(argv[2]);
    std::fprintf(stderr, "usage: first_install_bench generate FOLDER FILES FOLDERS BYTES\n"
                         "       first_install_bench run APPLICATION_FOLDER\n"
                         "       first_install_bench fetch MD5_LIST\n");
    return 2;
}
