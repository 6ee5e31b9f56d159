// Stand-in programs for the tests that start processes: shell scripts that
// record how they were started.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace velk::test {

// A script that writes "<its own path>.txt" when it runs: a line "cwd=",
// "uid=", some environment variables ("NAME=value"), and one "arg="
// line per argument; then it exits with `exitCode`.
inline std::string RecorderScript(int exitCode = 0)
{
    return "#!/bin/sh\n"
           "{\n"
           "  printf 'cwd=%s\\n' \"$(pwd)\"\n"
           "  printf 'uid=%s\\n' \"$(id -u)\"\n"
           "  for name in SystemRoot VELK_REGISTRY_FILE HOME PKEXEC_UID VELK_PARENT_ONLY VELK_WIN32_COMMAND_LINE; do\n"
           "    printf '%s=%s\\n' \"$name\" \"$(printenv \"$name\")\"\n"
           "  done\n"
           "  for a in \"$@\"; do printf 'arg=%s\\n' \"$a\"; done\n"
           "} > \"$0.tmp\" && mv \"$0.tmp\" \"$0.txt\"\n"
           "exit " +
           std::to_string(exitCode) + "\n";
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

// The lines of a recorder's output, by key ("arg" collects every argument).
struct Record {
    std::map<std::string, std::string> values;
    std::vector<std::string> arguments;
};

inline Record ParseRecord(std::string_view text)
{
    Record record;
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        std::size_t equals = line.find('=');
        if (equals == std::string_view::npos)
            continue;
        std::string key(line.substr(0, equals));
        std::string value(line.substr(equals + 1));
        if (key == "arg")
            record.arguments.push_back(value);
        else
            record.values[key] = value;
    }
    return record;
}

} // namespace velk::test
