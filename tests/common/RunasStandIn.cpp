// A stand-in for pkexec that records its calls.
#include "tests/common/RunasStandIn.h"

#include "tests/common/FileBytes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string_view>

namespace velk::test {

namespace fs = std::filesystem;

namespace {

// Records call N as call-N.env, call-N.uid, then call-N.args (arguments
// separated by NUL bytes, written last), and answers line N of "answers".
constexpr const char* kStandInScript =
    "#!/bin/sh\n"
    "here=$(dirname \"$0\")\n"
    "n=1\n"
    "while [ -e \"$here/call-$n.args\" ]; do n=$((n + 1)); done\n"
    "env -0 > \"$here/call-$n.env\"\n"
    "id -u > \"$here/call-$n.uid\"\n"
    "printf '%s\\0' \"$@\" > \"$here/call-$n.tmp\"\n"
    "mv \"$here/call-$n.tmp\" \"$here/call-$n.args\"\n"
    "if [ \"$(sed -n \"${n}p\" \"$here/answers\")\" = run ]; then\n"
    "  exec env -i PATH=\"$here:/usr/sbin:/usr/bin:/sbin:/bin\" PKEXEC_UID=\"$(id -u)\" \"$@\"\n"
    "fi\n"
    "exit 126\n";

std::vector<std::string> SplitAtNul(std::string_view text)
{
    std::vector<std::string> parts;
    while (!text.empty()) {
        const std::size_t end = text.find('\0');
        parts.emplace_back(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
    return parts;
}

} // namespace

RunasStandIn::RunasStandIn(const std::vector<Answer>& answers)
{
    std::string pattern = (fs::temp_directory_path() / "velk-runas-stand-in-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        ADD_FAILURE() << "cannot make the stand-in's folder";
    m_folder = pattern;
    // Any user's process may call it and leave its records here.
    fs::permissions(m_folder, fs::perms::all);
    const fs::path program = m_folder / "pkexec";
    WriteBytes(program, kStandInScript);
    fs::permissions(program, fs::perms::owner_all | fs::perms::group_read |
                                 fs::perms::group_exec | fs::perms::others_read |
                                 fs::perms::others_exec);
    std::string lines;
    for (Answer answer : answers)
        lines += answer == Answer::Run ? "run\n" : "decline\n";
    WriteBytes(m_folder / "answers", lines);
    fs::permissions(m_folder / "answers", fs::perms::owner_read | fs::perms::owner_write |
                                             fs::perms::group_read | fs::perms::others_read);

    const char* previous = std::getenv("PATH");
    const std::string path = m_folder.string() + ":" + (previous ? previous : "/usr/bin:/bin");
    m_path = std::make_unique<ScopedEnv>("PATH", path.c_str());
}

RunasStandIn::~RunasStandIn()
{
    m_path.reset();
    std::error_code ignored;
    fs::remove_all(m_folder, ignored);
}

std::vector<RunasStandIn::Call> RunasStandIn::Calls() const
{
    std::vector<Call> calls;
    for (int n = 1;; ++n) {
        const std::string stem = "call-" + std::to_string(n);
        if (!fs::exists(m_folder / (stem + ".args")))
            break;
        Call call;
        call.arguments = SplitAtNul(ReadBytes(m_folder / (stem + ".args")));
        for (const std::string& setting : SplitAtNul(ReadBytes(m_folder / (stem + ".env")))) {
            const std::size_t equals = setting.find('=');
            if (equals != std::string::npos)
                call.environment[setting.substr(0, equals)] = setting.substr(equals + 1);
        }
        call.uid = ReadBytes(m_folder / (stem + ".uid"));
        while (!call.uid.empty() && call.uid.back() == '\n')
            call.uid.pop_back();
        calls.push_back(std::move(call));
    }
    return calls;
}

} // namespace velk::test
