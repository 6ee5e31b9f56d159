// Writing the framework's messages to standard error.
#include "platform/afx/StandardError.h"

#include "platform/win32/CodePages.h"

#include <cstdio>
#include <string>

namespace afx {

namespace {

std::string Utf8(const CString& text)
{
    return win32::detail::WideToMultiByte(CP_UTF8, text.Str());
}

} // namespace

void WriteToStandardError(const CString& caption, const CString& text)
{
    CString lines = text;
    lines.Replace(L"\r\n", L"\n");
    std::string line = Utf8(caption) + ": " + Utf8(lines) + "\n";
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
}

} // namespace afx
