// Reading the request log of the local update server.
#include "tests/common/RequestLog.h"

#include "tests/common/Base64.h"
#include "tests/common/FileBytes.h"
#include "tests/common/JsonValue.h"

#include <stdexcept>
#include <strings.h>

namespace velk::test {

namespace {

// [["name", "value"], ...]
NameValueList ReadPairs(const JsonValue* list)
{
    NameValueList pairs;
    if (!list)
        return pairs;
    for (const JsonValue& pair : list->items)
        if (pair.items.size() == 2)
            pairs.emplace_back(pair.items[0].text, pair.items[1].text);
    return pairs;
}

LoggedRequest ReadEntry(const JsonValue& entry)
{
    LoggedRequest request;
    request.method = entry.Text("method");
    request.path = entry.Text("path");
    request.version = entry.Text("version");
    request.host = entry.Text("host");
    request.headers = ReadPairs(entry.Find("headers"));
    request.status = static_cast<int>(entry.Number("status"));
    request.rule = entry.Text("rule");
    request.connection = static_cast<int>(entry.Number("connection"));
    request.body = DecodeBase64(entry.Text("body_b64"));
    request.fields = ReadPairs(entry.Find("fields"));
    request.kind = entry.Text("kind");
    request.value = entry.Text("value");
    if (const JsonValue* dossier = entry.Find("dossier");
        dossier && dossier->kind == JsonValue::Kind::String)
        request.dossier = dossier->text;
    request.answerSize = static_cast<long long>(entry.Number("answer_size"));
    if (const JsonValue* answer = entry.Find("answer_b64"))
        request.answer = DecodeBase64(answer->text);
    if (const JsonValue* resumed = entry.Find("tls_resumed"))
        request.tlsResumed = resumed->kind == JsonValue::Kind::Bool && resumed->boolean;
    return request;
}

bool SameName(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

} // namespace

std::string LoggedRequest::Header(std::string_view name) const
{
    for (const auto& [key, value] : headers)
        if (SameName(key, name))
            return value;
    return {};
}

std::size_t LoggedRequest::HeaderCount(std::string_view name) const
{
    std::size_t count = 0;
    for (const auto& header : headers)
        if (SameName(header.first, name))
            ++count;
    return count;
}

std::vector<LoggedRequest> ReadRequestLog(const std::filesystem::path& path)
{
    const std::string text = ReadBytes(path);

    std::vector<LoggedRequest> requests;
    std::size_t start = 0;
    // A line without its end is being written: it is left for the next read.
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        requests.push_back(
            ReadEntry(JsonValue::Parse(std::string_view(text).substr(start, end - start))));
    return requests;
}

} // namespace velk::test
