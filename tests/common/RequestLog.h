// The request log of the local update server (<state>/requests.jsonl): one
// entry per CONNECT and per request inside a tunnel, written before the
// server answers.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velk::test {

using NameValueList = std::vector<std::pair<std::string, std::string>>;

struct LoggedRequest {
    std::string method;    // "POST", or "CONNECT" for a tunnel
    std::string path;      // "/", or "host:443" for a CONNECT
    std::string version;   // "HTTP/1.0", "HTTP/1.1"
    std::string host;      // the tunnel's host name
    NameValueList headers; // as sent, in order
    int status = 0;        // the status answered (0: a stall answered nothing)
    // The applied rule's action ("truncate", ...; "cert:expired" for a
    // CONNECT), or empty.
    std::string rule;
    int connection = 0;    // the tunnel, numbered from 1 in the order of the CONNECTs

    // Requests inside a tunnel only:
    std::string body;                   // the raw form bytes
    NameValueList fields;               // the form, decoded (UTF-8), in order
    std::string kind;                   // "version", "name", "md5" or "invalid"
    std::string value;                  // fichier: "version.xml", the name without "?", the MD5
    std::optional<std::string> dossier; // decoded; absent when not sent
    long long answerSize = 0;           // bytes of the answer body announced
    std::optional<std::string> answer;  // the answer body, unless it was a file
    bool tlsResumed = false;            // the client resumed an earlier TLS session

    // The first header of that name (letter case ignored), or "".
    std::string Header(std::string_view name) const;
    // How many headers of that name were sent.
    std::size_t HeaderCount(std::string_view name) const;
};

// Every complete entry of the log, in order; a missing file gives none.
std::vector<LoggedRequest> ReadRequestLog(const std::filesystem::path& path);

} // namespace velk::test
