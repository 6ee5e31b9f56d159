// The local update server run as a child process, and the environment that
// points the client at it.
#include "tests/common/LocalUpdateServer.h"

#include "tests/common/FileBytes.h"
#include "tests/common/JsonValue.h"
#include "tests/common/WaitFor.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <system_error>

extern char** environ;

namespace velk::test {

namespace fs = std::filesystem;

namespace {

constexpr const char* kPython = VELK_PYTHON3;
constexpr const char* kScript = VELK_UPDATE_SERVER_SCRIPT;
constexpr const char* kDefaultHost = VELK_UPDATE_SERVER_HOST;
constexpr auto kStopGrace = std::chrono::seconds(5);
constexpr int kRescanTimeoutSeconds = 600; // a big file is compressed meanwhile

fs::path MakeTempFolder()
{
    std::string pattern = (fs::temp_directory_path() / "velk-server-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::system_error(errno, std::generic_category(), "mkdtemp");
    return pattern;
}

// A closed-on-scope socket descriptor.
class Socket {
public:
    Socket() : m_fd(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
    {
        if (m_fd < 0)
            throw std::system_error(errno, std::generic_category(), "socket");
    }
    ~Socket() { close(m_fd); }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int Fd() const { return m_fd; }

private:
    int m_fd;
};

// One plain HTTP exchange with the server's control port; the answer whole.
std::string ControlRequest(int port, std::string_view request)
{
    Socket sock;
    timeval timeout{kRescanTimeoutSeconds, 0};
    setsockopt(sock.Fd(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(sock.Fd(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        throw std::system_error(errno, std::generic_category(), "connect to the update server");
    if (send(sock.Fd(), request.data(), request.size(), MSG_NOSIGNAL) !=
        static_cast<ssize_t>(request.size()))
        throw std::system_error(errno, std::generic_category(), "send to the update server");
    std::string answer;
    char buffer[4096];
    for (ssize_t n; (n = recv(sock.Fd(), buffer, sizeof buffer, 0)) != 0;) {
        if (n < 0)
            throw std::system_error(errno, std::generic_category(), "recv");
        answer.append(buffer, static_cast<std::size_t>(n));
    }
    return answer;
}

} // namespace

// ---------------------------------------------------------------------------
// LocalUpdateServer
// ---------------------------------------------------------------------------
LocalUpdateServer::LocalUpdateServer() : LocalUpdateServer(Options{})
{
}

LocalUpdateServer::LocalUpdateServer(Options options) : m_options(std::move(options))
{
    m_hosts = m_options.hosts.empty() ? std::vector<std::string>{kDefaultHost} : m_options.hosts;
    m_root = MakeTempFolder();
    m_state = m_root / "state";
    try {
        Start();
    } catch (...) {
        Stop();
        std::error_code ignored;
        fs::remove_all(m_root, ignored);
        throw;
    }
}

LocalUpdateServer::~LocalUpdateServer()
{
    Stop();
    std::error_code ignored;
    fs::remove_all(m_root, ignored);
}

std::string LocalUpdateServer::ProxyUrl() const
{
    return "http://127.0.0.1:" + std::to_string(m_port);
}

void LocalUpdateServer::Start()
{
    for (const fs::path& folder : {ProductDir(), ExtrasDir(), m_state, m_state / "tmp"})
        fs::create_directories(folder);
    const fs::path ready = m_state / "ready.json";

    std::vector<std::string> args = {kPython,
                                     "-E",
                                     "-s",
                                     kScript,
                                     "--state=" + m_state.string(),
                                     "--product=" + ProductDir().string(),
                                     "--extras=" + ExtrasDir().string(),
                                     "--login=" + m_options.login,
                                     "--password=" + m_options.password,
                                     "--software=" + m_options.software,
                                     "--ready-file=" + ready.string(),
                                     "--exit-with-parent"};
    for (const std::string& host : m_hosts)
        args.push_back("--host=" + host);
    if (!m_options.gzipCache.empty())
        args.push_back("--cache=" + m_options.gzipCache.string());
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    const std::string out = (m_state / "server.out").string();
    const std::string err = (m_state / "server.err").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    int spawned = posix_spawn(&pid, kPython, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        throw std::system_error(spawned, std::generic_category(), kPython);
    m_pid = pid;

    bool ended = false;
    const bool isReady = WaitFor(
        [&] {
            if (fs::exists(ready))
                return true;
            int status = 0;
            ended = waitpid(m_pid, &status, WNOHANG) == m_pid;
            return ended;
        },
        m_options.startTimeout);
    if (ended) {
        m_pid = -1;
        throw std::runtime_error("the update server ended at start:\n" + ReadBytes(err));
    }
    if (!isReady)
        throw std::runtime_error("the update server was not ready in time:\n" + ReadBytes(err));
    m_port = static_cast<int>(JsonValue::Parse(ReadBytes(ready)).Number("port"));
    if (m_port <= 0)
        throw std::runtime_error("the update server gave no port");
}

void LocalUpdateServer::Stop()
{
    if (m_pid <= 0)
        return;
    kill(m_pid, SIGTERM);
    int status = 0;
    if (!WaitFor([&] { return waitpid(m_pid, &status, WNOHANG) != 0; }, kStopGrace)) {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, &status, 0);
    }
    m_pid = -1;
}

fs::path LocalUpdateServer::Below(const fs::path& folder, std::string_view relPath) const
{
    std::string text(relPath);
    for (char& c : text)
        if (c == '\\')
            c = '/';
    fs::path relative(text);
    bool inside = !text.empty() && relative.is_relative();
    for (const fs::path& part : relative)
        if (part == "..")
            inside = false;
    if (!inside)
        throw std::invalid_argument("not a path below the folder: " + std::string(relPath));
    return folder / relative;
}

void LocalUpdateServer::WriteAtomically(const fs::path& path, std::string_view bytes)
{
    fs::create_directories(path.parent_path());
    const fs::path temp = m_state / "tmp" / ("write-" + std::to_string(++m_writes));
    {
        std::ofstream file(temp, std::ios::binary | std::ios::trunc);
        file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!file.flush())
            throw std::runtime_error("cannot write " + temp.string());
    }
    fs::rename(temp, path);
}

void LocalUpdateServer::Publish(std::string_view relPath, std::string_view bytes)
{
    WriteAtomically(Below(ProductDir(), relPath), bytes);
    Rescan();
}

void LocalUpdateServer::PublishExtra(std::string_view relPath, std::string_view bytes)
{
    WriteAtomically(Below(ExtrasDir(), relPath), bytes);
    Rescan();
}

void LocalUpdateServer::Remove(std::string_view relPath)
{
    fs::remove_all(Below(ProductDir(), relPath));
    Rescan();
}

void LocalUpdateServer::RemoveExtra(std::string_view relPath)
{
    fs::remove_all(Below(ExtrasDir(), relPath));
    Rescan();
}

void LocalUpdateServer::Rescan()
{
    std::string answer = ControlRequest(m_port, "GET /rescan HTTP/1.0\r\n\r\n");
    if (answer.rfind("HTTP/1.1 200 ", 0) != 0)
        throw std::runtime_error("the update server refused to rescan: " + answer);
}

void LocalUpdateServer::SetRules(std::string_view json)
{
    WriteAtomically(m_state / "rules.json", json);
    CloseIdleConnections();
}

void LocalUpdateServer::ClearRules()
{
    fs::remove(m_state / "rules.json");
    CloseIdleConnections();
}

void LocalUpdateServer::CloseIdleConnections()
{
    std::string answer = ControlRequest(m_port, "GET /close-idle HTTP/1.0\r\n\r\n");
    if (answer.rfind("HTTP/1.1 200 ", 0) != 0)
        throw std::runtime_error("the update server refused to close its tunnels: " + answer);
}

std::vector<LoggedRequest> LocalUpdateServer::ReadLog(bool connects) const
{
    std::vector<LoggedRequest> chosen;
    for (LoggedRequest& request : ReadRequestLog(m_state / "requests.jsonl"))
        if ((request.method == "CONNECT") == connects)
            chosen.push_back(std::move(request));
    return chosen;
}

std::vector<LoggedRequest> LocalUpdateServer::Requests() const
{
    return ReadLog(false);
}

std::vector<std::string> LocalUpdateServer::RequestValues(std::string_view kind) const
{
    std::vector<std::string> values;
    for (const LoggedRequest& request : Requests()) {
        if (request.kind == kind)
            values.push_back(request.value);
    }
    return values;
}

std::vector<LoggedRequest> LocalUpdateServer::Connects() const
{
    return ReadLog(true);
}

void LocalUpdateServer::ClearLog()
{
    fs::remove(m_state / "requests.jsonl");
}

// ---------------------------------------------------------------------------
// ScopedServerEnvironment
// ---------------------------------------------------------------------------
ScopedServerEnvironment::ScopedServerEnvironment(const LocalUpdateServer& server)
{
    const std::string proxy = server.ProxyUrl();
    const std::string ca = server.CaPath().string();
    Set("https_proxy", proxy);
    Set("HTTPS_PROXY", proxy);
    Set("no_proxy", std::nullopt);
    Set("NO_PROXY", std::nullopt);
    Set("CURL_CA_BUNDLE", ca);
    Set("SSL_CERT_FILE", ca);
}

ScopedServerEnvironment::~ScopedServerEnvironment()
{
    for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
        if (it->value)
            setenv(it->name.c_str(), it->value->c_str(), 1);
        else
            unsetenv(it->name.c_str());
    }
}

void ScopedServerEnvironment::Set(const char* name, const std::optional<std::string>& value)
{
    const char* previous = getenv(name);
    m_saved.push_back({name, previous ? std::optional<std::string>(previous) : std::nullopt});
    if (value)
        setenv(name, value->c_str(), 1);
    else
        unsetenv(name);
}

} // namespace velk::test
