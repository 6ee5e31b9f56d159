// One CMAJWeb::GetFile of a big file, timed, with the process's peak memory.
//
//   download_bench generate FILE MEGABYTES
//       writes deterministic data that gzip compresses about 3:1
//   download_bench get NAME FOLDER MD5 MD5GZ COMPRESSED_SIZE
//       downloads through the client (proxy and trust from the environment)
//       and prints "seconds=S peak_rss_kb=K progress_posts=P"
#include "bench/BenchReport.h"
#include "client/CMAJWeb.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

// Bytes drawn evenly from five letters: about 2.3 bits of information each,
// which deflate brings to about a third.
int Generate(const char* path, long megabytes)
{
    std::ofstream out(path, std::ios::binary);
    std::vector<char> block(1 << 20);
    std::uint64_t state = 0x9E3779B97F4A7C15ull;
    static const char kLetters[] = "velku";
    for (long m = 0; m < megabytes; ++m) {
        for (char& c : block) {
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            c = kLetters[(state >> 32) % 5];
        }
        out.write(block.data(), static_cast<std::streamsize>(block.size()));
    }
    return out ? 0 : 1;
}

long PeakRssKb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

CString Wide(const char* text)
{
    return CString(std::wstring(text, text + std::char_traits<char>::length(text)).c_str());
}

int Get(char** args)
{
    BenchReport report;
    CMAJWeb web(L"tester", L"secret", L"VELK", &report);
    std::int64_t received = 0;
    auto start = std::chrono::steady_clock::now();
    bool ok = web.GetFile(Wide(args[0]), Wide(args[1]), Wide(args[2]), Wide(args[3]), &received,
                          std::stoll(args[4]));
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("seconds=%.3f peak_rss_kb=%ld progress_posts=%lld\n", seconds, PeakRssKb(),
                report.posts);
    return ok ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "generate" && argc == 4)
        return Generate(argv[2], std::stol(argv[3]));
    if (mode == "get" && argc == 7)
        return Get(argv + 2);
    std::cerr << "usage: download_bench generate FILE MEGABYTES\n"
                 "       download_bench get NAME FOLDER MD5 MD5GZ COMPRESSED_SIZE\n";
    return 2;
}
