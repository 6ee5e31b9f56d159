// One whole update run, timed, for the benchmarks that run the engine.
#pragma once

#include "bench/BenchReport.h"
#include "engine/CSoftwareUpdater.h"
#include "support/PathAndVersion.h"

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <filesystem>

// Runs one update with folder as the application folder (and the current
// one), as the user "tester" of the software "VELK", the proxy and the trust
// taken from the environment; prints "result=R seconds=S peak_rss_kb=K" and
// answers the run's result.
inline int TimedUpdateRun(const std::filesystem::path& folder)
{
    std::filesystem::current_path(folder);
    LaunchParameters params;
    params.userName = L"tester";
    params.password = L"secret";
    params.software = L"VELK";
    params.executable = L"Velk.exe";
    params.applicationFolder = GetCurrentFolder();

    BenchReport report;
    auto start = std::chrono::steady_clock::now();
    {
        CSoftwareUpdater engine(&params, &report);
        engine.StartUpdate();
    }
    std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("result=%d seconds=%.3f peak_rss_kb=%ld\n", report.result, seconds.count(),
                usage.ru_maxrss);
    return report.result;
}
