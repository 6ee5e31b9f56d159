// A stand-in for pkexec, the program through which the platform runs the
// "runas" verb when the process is not root (pkexec is not installed on a
// fresh machine, and would ask a person). It lies in a folder of its own,
// first on PATH for the object's life. Each call records its arguments, its
// environment and its user, then answers as told for that call:
// - Run: starts the command as the caller, in the minimal environment that
//   pkexec gives (PATH, with the stand-in's folder first, and PKEXEC_UID the
//   caller), as pkexec does once the user agreed (the rights are not
//   raised here);
// - Decline: ends with status 126, as pkexec does when the user refuses.
// Calls beyond the answers given decline.
//
//   RunasStandIn runas({RunasStandIn::Answer::Run});
//   ... the program asks for elevation ...
//   std::vector<RunasStandIn::Call> calls = runas.Calls();
#pragma once

#include "tests/common/ScopedEnv.h"

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace velk::test {

class RunasStandIn {
public:
    enum class Answer { Run, Decline };

    struct Call {
        std::vector<std::string> arguments; // after the program's name
        std::map<std::string, std::string> environment;
        std::string uid;
    };

    explicit RunasStandIn(const std::vector<Answer>& answers);
    ~RunasStandIn();
    RunasStandIn(const RunasStandIn&) = delete;
    RunasStandIn& operator=(const RunasStandIn&) = delete;

    // The folder on PATH that holds "pkexec" and the records.
    const std::filesystem::path& Folder() const { return m_folder; }
    // The calls recorded so far, in order.
    std::vector<Call> Calls() const;

private:
    std::filesystem::path m_folder;
    std::unique_ptr<ScopedEnv> m_path;
};

} // namespace velk::test
