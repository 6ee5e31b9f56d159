// fopen_s: a C runtime stream on a file named by an ANSI path.
//
// POSIX calls live only in platform/win32/posix; everything above sees Win32
// names.
#include "platform/win32/CodePages.h"
#include "platform/win32/WinError.h"
#include "platform/win32/WinFile.h"
#include "platform/win32/posix/FileOpen.h"

#include <fcntl.h>

#include <cerrno>
#include <string>

using namespace win32::detail;

// ---------------------------------------------------------------------------
// helpers
// ---------------------------------------------------------------------------
namespace {

struct StreamMode {
    DWORD access = 0;
    DWORD disposition = 0;
    int extraFlags = 0;
    const char* hostMode = nullptr;
};

// "r", "w", "a", each with "+", and "b", "t", "x" and the Microsoft hints
// ("N", "S", "R", "T", "D", "c", "n"); ", ccs=..." is ignored. False for
// any other text.
bool ParseMode(const char* mode, StreamMode& parsed)
{
    bool update = false;
    bool exclusive = false;
    char kind = *mode;
    if (kind != 'r' && kind != 'w' && kind != 'a')
        return false;
    for (const char* c = mode + 1; *c != '\0' && *c != ','; ++c) {
        switch (*c) {
        case '+': update = true; break;
        case 'x': exclusive = true; break;
        case 'b': case 't': case 'N': case 'S': case 'R': case 'T': case 'D': case 'c': case 'n':
        case ' ':
            break;
        default:
            return false;
        }
    }
    if (exclusive && kind != 'w')
        return false;
    switch (kind) {
    case 'r':
        parsed.access = GENERIC_READ | (update ? GENERIC_WRITE : 0);
        parsed.disposition = OPEN_EXISTING;
        parsed.hostMode = update ? "r+" : "r";
        break;
    case 'w':
        parsed.access = GENERIC_WRITE | (update ? GENERIC_READ : 0);
        parsed.disposition = exclusive ? CREATE_NEW : CREATE_ALWAYS;
        parsed.hostMode = update ? "w+" : "w";
        break;
    default:
        parsed.access = GENERIC_WRITE | (update ? GENERIC_READ : 0);
        parsed.disposition = OPEN_ALWAYS;
        parsed.extraFlags = O_APPEND;
        parsed.hostMode = update ? "a+" : "a";
        break;
    }
    return true;
}

// The errno value the Microsoft runtime gives for a Windows error.
int ErrnoOfError(DWORD error)
{
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_CANT_ACCESS_FILE:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
        return EACCES;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return EEXIST;
    case ERROR_TOO_MANY_OPEN_FILES:
        return EMFILE;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return ENOMEM;
    case ERROR_DISK_FULL:
        return ENOSPC;
    default:
        return EINVAL;
    }
}

// A stream on the file `fileName` opened as `mode` says.
int OpenStream(std::FILE** file, const wchar_t* fileName, const char* mode)
{
    if (file == nullptr)
        return EINVAL;
    *file = nullptr;
    StreamMode parsed;
    if (fileName == nullptr || mode == nullptr || !ParseMode(mode, parsed))
        return EINVAL;

    // Streams of the Microsoft runtime are not shared: exclusive, as a
    // handle with share mode 0.
    UniqueFd fd = OpenFile(ResolveHostPath(fileName), parsed.access, 0, parsed.disposition, 0,
                           parsed.extraFlags);
    if (!fd.Valid())
        return ErrnoOfError(GetLastError());
    std::FILE* stream = Sys().fdopen(fd.Get(), parsed.hostMode);
    if (stream == nullptr)
        return errno;
    fd.Release();
    *file = stream;
    return 0;
}

} // namespace

// ---------------------------------------------------------------------------
// fopen_s, _wfopen_s
// ---------------------------------------------------------------------------
int fopen_s(std::FILE** file, const char* fileName, const char* mode)
{
    if (fileName == nullptr)
        return OpenStream(file, nullptr, mode);
    // The path is in the ANSI code page (Windows-1252).
    const std::wstring wide = win32::detail::MultiByteToWide(CP_THREAD_ACP, fileName);
    return OpenStream(file, wide.c_str(), mode);
}

int _wfopen_s(std::FILE** file, const wchar_t* fileName, const wchar_t* mode)
{
    if (mode == nullptr)
        return OpenStream(file, fileName, nullptr);
    // Mode letters are ASCII; anything else makes the mode invalid.
    std::string narrow;
    for (const wchar_t* c = mode; *c != L'\0'; ++c)
        narrow += *c < 0x80 ? static_cast<char>(*c) : '?';
    return OpenStream(file, fileName, narrow.c_str());
}
