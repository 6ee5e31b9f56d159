// System information: texts for the log and the dialog, and the bitness of
// Windows.
#include "support/SystemInfo.h"

#include <cstring>
#include <memory>

CString GetSystemErrorMessage(DWORD code)
{
    LPWSTR buffer = nullptr;
    FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER |                // the system allocates the text
                       FORMAT_MESSAGE_IGNORE_INSERTS |
                       FORMAT_MESSAGE_FROM_SYSTEM,
                   nullptr,                                        // no source
                   code,
                   MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),      // the user's language
                   reinterpret_cast<LPWSTR>(&buffer),
                   0,                                              // no minimum size
                   nullptr);                                       // no arguments
    CString message;
    if (buffer != nullptr) {
        message = buffer;
        LocalFree(buffer);
    }
    return message;
}

CString GetModuleFileVersion()
{
    CString version;
    HMODULE module = AfxGetResourceHandle();
    HRSRC resource = FindResourceW(module, MAKEINTRESOURCE(1), RT_VERSION);
    if (resource == nullptr)
        return version;
    const DWORD size = SizeofResource(module, resource);
    HGLOBAL loaded = LoadResource(module, resource);
    const void* bytes = loaded != nullptr ? LockResource(loaded) : nullptr;
    if (bytes == nullptr || size == 0)
        return version;

    // The query works on a copy of the resource in fixed memory.
    std::unique_ptr<void, HLOCAL (*)(HLOCAL)> copy(LocalAlloc(LMEM_FIXED, size), LocalFree);
    if (copy == nullptr)
        return version;
    std::memcpy(copy.get(), bytes, size);

    VS_FIXEDFILEINFO* info = nullptr;
    UINT length = 0;
    if (VerQueryValueW(copy.get(), L"\\", reinterpret_cast<LPVOID*>(&info), &length) &&
        info != nullptr) {
        version.Format(L"%u.%u.%u.%u", HIWORD(info->dwFileVersionMS),
                       LOWORD(info->dwFileVersionMS), HIWORD(info->dwFileVersionLS),
                       LOWORD(info->dwFileVersionLS));
    }
    return version;
}

bool Is64BitOs()
{
    BOOL wow64 = FALSE;
    return IsWow64Process(GetCurrentProcess(), &wow64) && wow64;
}
