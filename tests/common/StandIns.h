// Stand-in programs for the tests that start processes: shell scripts that
// record how they were started, and the reading of their records.
#pragma once

#include "tests/common/FileBytes.h"

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace velk::test {

// Shell lines that add a block for this start to "<script>.txt": a line
// "run", then "cwd=", "uid=", some environment variables ("NAME=value"),
// and one "arg=" line per argument. They find their commands whatever the
// script's PATH, and replace the file whole (written beside, then renamed),
// so that a reader never sees half a block.
inline std::string RecordingLines()
{
    return "(\n"
           "  PATH=/usr/bin:/bin\n"
           "  {\n"
           "    [ -e \"$0.txt\" ] && cat \"$0.txt\"\n"
           "    echo run\n"
           "    printf 'cwd=%s\\n' \"$(pwd)\"\n"
           "    printf 'uid=%s\\n' \"$(id -u)\"\n"
           "    for name in SystemRoot VELK_REGISTRY_FILE HOME PKEXEC_UID VELK_PARENT_ONLY "
           "VELK_WIN32_COMMAND_LINE; do\n"
           "      printf '%s=%s\\n' \"$name\" \"$(printenv \"$name\")\"\n"
           "    done\n"
           "    for a in \"$@\"; do printf 'arg=%s\\n' \"$a\"; done\n"
           "  } > \"$0.tmp\" && mv \"$0.tmp\" \"$0.txt\"\n"
           ")\n";
}

// A script that records its start, then exits with `exitCode`.
inline std::string RecorderScript(int exitCode = 0)
{
    return "#!/bin/sh\n" + RecordingLines() + "exit " + std::to_string(exitCode) + "\n";
}

// A script that writes its process id to "<path>.pid", waits until the file
// "<path>.go" exists, then writes "<path>.txt" and exits with `exitCode`.
inline std::string WaiterScript(int exitCode = 0)
{
    return "#!/bin/sh\n"
           "echo $$ > \"$0.pid.tmp\" && mv \"$0.pid.tmp\" \"$0.pid\"\n"
           "while [ ! -e \"$0.go\" ]; do sleep 0.02; done\n"
           "echo done > \"$0.txt\"\n"
           "exit " +
           std::to_string(exitCode) + "\n";
}

// One start of a stand-in, as it recorded it: its lines by key ("cwd",
// "uid", the environment variables), and its arguments.
struct StandInRun {
    std::map<std::string, std::string> values;
    std::vector<std::string> arguments;
};

// The starts recorded in `text`, in order.
inline std::vector<StandInRun> ParseRuns(std::string_view text)
{
    std::vector<StandInRun> runs;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line == "run") {
            runs.emplace_back();
            continue;
        }
        const std::size_t equals = line.find('=');
        if (runs.empty() || equals == std::string_view::npos)
            continue;
        const std::string key(line.substr(0, equals));
        const std::string value(line.substr(equals + 1));
        if (key == "arg")
            runs.back().arguments.push_back(value);
        else
            runs.back().values[key] = value;
    }
    return runs;
}

// The last start recorded in `text`; an empty one when there is none.
inline StandInRun LastRun(std::string_view text)
{
    std::vector<StandInRun> runs = ParseRuns(text);
    return runs.empty() ? StandInRun() : runs.back();
}

// Every start recorded next to the stand-in at `script`, in order.
inline std::vector<StandInRun> RunsOf(const std::filesystem::path& script)
{
    return ParseRuns(ReadBytes(script.string() + ".txt"));
}

} // namespace velk::test
