// The current process: its pseudo-handle, id, bitness and security token.
//
// POSIX calls live only in platform/win32/posix; everything above sees Win32
// names.
#include "platform/win32/WinProcess.h"

#include "platform/win32/Handles.h"
#include "platform/win32/WinError.h"
#include "platform/win32/posix/CallFailure.h"

#include <cstring>
#include <memory>

#include <sys/utsname.h>
#include <unistd.h>

using win32::detail::FailWith;

// ---------------------------------------------------------------------------
// helpers
// ---------------------------------------------------------------------------
namespace {

// The value Windows gives the current process's pseudo-handle.
const HANDLE kCurrentProcess = reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1));

// A token of the current process; its elevation is fixed when it is opened,
// as a Windows token's is.
class Token : public win32::detail::HandleObject {
public:
    explicit Token(bool elevated) : m_elevated(elevated) {}
    bool IsElevated() const { return m_elevated; }

private:
    bool m_elevated;
};

// "x86_64", "aarch64", "ppc64le", "s390x", "riscv64" ... are 64-bit kernels;
// "i686", "armv7l" are not.
bool KernelIs64Bit()
{
    struct utsname name {};
    if (uname(&name) != 0)
        return sizeof(void*) == 8;
    return std::strstr(name.machine, "64") != nullptr || std::strcmp(name.machine, "s390x") == 0;
}

} // namespace

// ---------------------------------------------------------------------------
// GetCurrentProcess, GetCurrentProcessId, IsWow64Process
// ---------------------------------------------------------------------------
HANDLE GetCurrentProcess()
{
    return kCurrentProcess;
}

DWORD GetCurrentProcessId()
{
    return static_cast<DWORD>(getpid());
}

BOOL IsWow64Process(HANDLE process, PBOOL wow64)
{
    // Every process of the layer runs on the same kernel; a handle must
    // still be the pseudo-handle or a live one.
    if (process != kCurrentProcess && !win32::detail::LookupHandle(process))
        return FailWith(ERROR_INVALID_HANDLE, FALSE);
    if (!wow64)
        return FailWith(ERROR_INVALID_PARAMETER, FALSE);
    *wow64 = KernelIs64Bit() ? TRUE : FALSE;
    return TRUE;
}

// ---------------------------------------------------------------------------
// OpenProcessToken, GetTokenInformation
// ---------------------------------------------------------------------------
BOOL OpenProcessToken(HANDLE process, DWORD desiredAccess, PHANDLE token)
{
    if (!token)
        return FailWith(ERROR_INVALID_PARAMETER, FALSE);
    *token = nullptr;
    if (process != kCurrentProcess) {
        // Another process's token is not ours to read.
        return FailWith(win32::detail::LookupHandle(process) ? ERROR_ACCESS_DENIED
                                                             : ERROR_INVALID_HANDLE,
                        FALSE);
    }
    if ((desiredAccess & ~TOKEN_QUERY) != 0)
        return FailWith(ERROR_ACCESS_DENIED, FALSE);
    // Elevated means running with the effective user id of root.
    *token = win32::detail::RegisterHandle(std::make_unique<Token>(geteuid() == 0));
    return TRUE;
}

BOOL GetTokenInformation(HANDLE token, TOKEN_INFORMATION_CLASS tokenClass, LPVOID information,
                         DWORD length, PDWORD returnLength)
{
    const Token* object = win32::detail::HandleAs<Token>(token);
    if (!object)
        return FailWith(ERROR_INVALID_HANDLE, FALSE);
    if (tokenClass != TokenElevation)
        return FailWith(ERROR_INVALID_PARAMETER, FALSE);
    constexpr DWORD kNeeded = sizeof(TOKEN_ELEVATION);
    if (returnLength)
        *returnLength = kNeeded;
    if (length < kNeeded)
        return FailWith(ERROR_INSUFFICIENT_BUFFER, FALSE);
    if (!information)
        return FailWith(ERROR_INVALID_PARAMETER, FALSE);
    TOKEN_ELEVATION elevation{object->IsElevated() ? 1u : 0u};
    std::memcpy(information, &elevation, sizeof elevation);
    return TRUE;
}
