// The opt-in trace of failing calls.
//
// POSIX calls live only in platform/win32/posix; everything above sees Win32
// names.
#include "platform/win32/posix/CallFailure.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace win32::detail {

// Writes nothing unless tracing is on; otherwise one line on standard error per failure: the
// source file's base name, the line, and either the Windows code alone (no call) or the call, host
// path, errno and code.
void TraceFailure(const std::source_location& where, const char* call, std::string_view host,
                  int error, DWORD code)
{
    // Read once, at the first failure, so setting VELK_WIN32_TRACE later changes nothing; an empty
    // value counts as off.
    static const bool enabled = [] {
        const char* value = std::getenv("VELK_WIN32_TRACE");
        return value != nullptr && *value != '\0';
    }();
    if (!enabled)
        return;
    // Keeps the part after the last '/', so "a/b/FileOpen.cpp" gives "FileOpen.cpp"; a name
    // without '/' stays whole.
    const char* file = std::strrchr(where.file_name(), '/');
    file = file != nullptr ? file + 1 : where.file_name();
    const auto line = static_cast<unsigned>(where.line());
    if (call == nullptr) {
        std::fprintf(stderr, "%s:%u: error %u\n", file, line, static_cast<unsigned>(code));
        return;
    }
    // The host is printed by its size, as a string_view need not end in a terminator.
    std::fprintf(stderr, "%s:%u: %s(\"%.*s\") errno %d -> error %u\n", file, line, call,
                 static_cast<int>(host.size()), host.data(), error, static_cast<unsigned>(code));
}

} // namespace win32::detail
