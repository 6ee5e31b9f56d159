// Failure paths of the layer: one expression that sets the last error,
// traces the failure, and returns the failure value:
//     if (fd < 0) return FailCall(errno, path, INVALID_HANDLE_VALUE, "open");
//     if (!object) return FailWith(ERROR_INVALID_HANDLE, FALSE);
// The trace is off unless VELK_WIN32_TRACE is set in the environment; it
// goes to standard error, never to the product's log:
//     FileOpen.cpp:120: open("/app/x") errno 13 -> error 5
//     ProcessWait.cpp:151: error 6
#pragma once

#include "platform/win32/WinError.h"
#include "platform/win32/posix/ErrnoMap.h"
#include "platform/win32/posix/HostPath.h"

#include <source_location>
#include <string_view>
#include <utility>

namespace win32::detail {

// Writes the trace line of a failure; `call` null: a refusal of no call.
void TraceFailure(const std::source_location& where, const char* call, std::string_view host,
                  int error, DWORD code);

// errno `error` of `call` on `path`: ENOENT becomes ERROR_PATH_NOT_FOUND
// when a folder on the way is missing.
template <typename T>
T FailCall(int error, const HostPath& path, T result, const char* call,
           const std::source_location& where = std::source_location::current())
{
    DWORD code = path.ErrorFor(error);
    TraceFailure(where, call, path.host, error, code);
    ::SetLastError(code);
    return result;
}

// errno `error` of `call` on an open file (or nothing) named `host`.
template <typename T>
T FailCall(int error, std::string_view host, T result, const char* call,
           const std::source_location& where = std::source_location::current())
{
    DWORD code = ErrorFromErrno(error);
    TraceFailure(where, call, host, error, code);
    ::SetLastError(code);
    return result;
}

// A refusal of the layer itself (read-only, a lock, a folder, ...) in
// `call` on the file `host`.
template <typename T>
T FailWith(DWORD code, std::string_view host, T result, const char* call,
           const std::source_location& where = std::source_location::current())
{
    TraceFailure(where, call, host, 0, code);
    ::SetLastError(code);
    return result;
}

template <typename T>
T FailWith(DWORD code, const HostPath& path, T result, const char* call,
           const std::source_location& where = std::source_location::current())
{
    return FailWith(code, std::string_view(path.host), std::move(result), call, where);
}

// A refusal that concerns no file (a bad handle or argument, a buffer too
// small, ...).
template <typename T>
T FailWith(DWORD code, T result, const std::source_location& where = std::source_location::current())
{
    return FailWith(code, std::string_view(), std::move(result), nullptr, where);
}

} // namespace win32::detail
