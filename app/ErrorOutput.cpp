// Standard error.
#include "app/ErrorOutput.h"

#include <cstdio>
#include <string>

namespace {

std::string Utf8(const CString& text)
{
    const int size =
        WideCharToMultiByte(CP_UTF8, 0, text, text.GetLength(), nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
    if (size > 0)
        WideCharToMultiByte(CP_UTF8, 0, text, text.GetLength(), bytes.data(), size, nullptr,
                            nullptr);
    return bytes;
}

} // namespace

void WriteErrorOutput(const CString& text)
{
    CString line = CString(AfxGetAppName()) + L": " + text;
    line.Replace(L"\r\n", L"\n");
    line += L"\n";
    std::fputs(Utf8(line).c_str(), stderr);
    std::fflush(stderr);
}
