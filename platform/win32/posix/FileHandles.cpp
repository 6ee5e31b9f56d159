// File handles: CreateFileW and the calls that work on an open file.
//
// POSIX calls live only in platform/win32/posix; everything above sees Win32
// names.
#include "platform/win32/WinError.h"
#include "platform/win32/WinFile.h"
#include "platform/win32/posix/BeneathPath.h"
#include "platform/win32/posix/CallFailure.h"
#include "platform/win32/posix/FileInfo.h"
#include "platform/win32/posix/FileObject.h"
#include "platform/win32/posix/FileOpen.h"

#include <unistd.h>

#include <memory>

namespace win32::detail {

bool FileObject::CanRead() const
{
    return (m_access & GENERIC_READ) != 0;
}

bool FileObject::CanWrite() const
{
    return (m_access & GENERIC_WRITE) != 0;
}

} // namespace win32::detail

using namespace win32::detail;

// ---------------------------------------------------------------------------
// helpers
// ---------------------------------------------------------------------------
namespace {

FileObject* FileOf(HANDLE handle)
{
    FileObject* file = HandleAs<FileObject>(handle);
    if (file == nullptr)
        ::SetLastError(ERROR_INVALID_HANDLE);
    return file;
}

} // namespace

// ---------------------------------------------------------------------------
// CreateFileW
// ---------------------------------------------------------------------------
HANDLE CreateFileW(LPCWSTR fileName, DWORD desiredAccess, DWORD shareMode,
                   LPSECURITY_ATTRIBUTES /*securityAttributes*/, DWORD creationDisposition,
                   DWORD flagsAndAttributes, HANDLE /*templateFile*/)
{
    HostPath path = ResolveHostPath(fileName);
    if ((flagsAndAttributes & FILE_FLAG_BACKUP_SEMANTICS) != 0 &&
        creationDisposition == OPEN_EXISTING) {
        UniqueFd folder = OpenFolder(path);
        if (folder.Valid())
            return RegisterHandle(std::make_unique<FileObject>(std::move(folder), 0, path.host));
        if (GetLastError() != ERROR_DIRECTORY)
            return INVALID_HANDLE_VALUE;
        // A file: opened as one.
    }
    UniqueFd fd = OpenFile(path, desiredAccess, shareMode, creationDisposition, flagsAndAttributes);
    if (!fd.Valid())
        return INVALID_HANDLE_VALUE;
    return RegisterHandle(std::make_unique<FileObject>(std::move(fd), desiredAccess, path.host));
}

// ---------------------------------------------------------------------------
// ReadFile, WriteFile
// ---------------------------------------------------------------------------
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD toRead, LPDWORD read, void* /*overlapped*/)
{
    if (read != nullptr)
        *read = 0;
    FileObject* object = FileOf(file);
    if (object == nullptr)
        return FALSE;
    if (!object->CanRead())
        return FailWith(ERROR_ACCESS_DENIED, object->Host(), FALSE, "read");
    auto* bytes = static_cast<char*>(buffer);
    DWORD done = 0;
    while (done < toRead) {
        ssize_t count = RetryOnInterrupt(
            [&] { return Sys().read(object->Fd(), bytes + done, toRead - done); });
        if (count < 0)
            return FailCall(errno, object->Host(), FALSE, "read");
        if (count == 0)
            break;
        done += static_cast<DWORD>(count);
        if (read != nullptr)
            *read = done;
    }
    return TRUE;
}

BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD toWrite, LPDWORD written, void* /*overlapped*/)
{
    if (written != nullptr)
        *written = 0;
    FileObject* object = FileOf(file);
    if (object == nullptr)
        return FALSE;
    if (!object->CanWrite())
        return FailWith(ERROR_ACCESS_DENIED, object->Host(), FALSE, "write");
    const auto* bytes = static_cast<const char*>(buffer);
    DWORD done = 0;
    while (done < toWrite) {
        ssize_t count = RetryOnInterrupt(
            [&] { return Sys().write(object->Fd(), bytes + done, toWrite - done); });
        if (count <= 0)
            return FailCall(count == 0 ? ENOSPC : errno, object->Host(), FALSE, "write");
        done += static_cast<DWORD>(count);
        if (written != nullptr)
            *written = done;
    }
    return TRUE;
}

// ---------------------------------------------------------------------------
// SetFilePointerEx, SetEndOfFile, GetFileSizeEx, FlushFileBuffers
// ---------------------------------------------------------------------------
BOOL SetFilePointerEx(HANDLE file, LARGE_INTEGER distance, LARGE_INTEGER* newPosition,
                      DWORD moveMethod)
{
    FileObject* object = FileOf(file);
    if (object == nullptr)
        return FALSE;
    int whence = moveMethod == FILE_BEGIN     ? SEEK_SET
                 : moveMethod == FILE_CURRENT ? SEEK_CUR
                 : moveMethod == FILE_END     ? SEEK_END
                                              : -1;
    if (whence < 0)
        return FailWith(ERROR_INVALID_PARAMETER, object->Host(), FALSE, "lseek");
    off_t position = Sys().lseek(object->Fd(), static_cast<off_t>(distance.QuadPart), whence);
    if (position < 0) {
        // EINVAL here means the position would come before the start.
        if (errno == EINVAL)
            return FailWith(ERROR_NEGATIVE_SEEK, object->Host(), FALSE, "lseek");
        return FailCall(errno, object->Host(), FALSE, "lseek");
    }
    if (newPosition != nullptr)
        newPosition->QuadPart = position;
    return TRUE;
}

BOOL SetEndOfFile(HANDLE file)
{
    FileObject* object = FileOf(file);
    if (object == nullptr)
        return FALSE;
    if (!object->CanWrite())
        return FailWith(ERROR_ACCESS_DENIED, object->Host(), FALSE, "ftruncate");
    off_t position = Sys().lseek(object->Fd(), 0, SEEK_CUR);
    if (position < 0)
        return FailCall(errno, object->Host(), FALSE, "lseek");
    if (RetryOnInterrupt([&] { return Sys().ftruncate(object->Fd(), position); }) != 0)
        return FailCall(errno, object->Host(), FALSE, "ftruncate");
    return TRUE;
}

BOOL GetFileSizeEx(HANDLE file, LARGE_INTEGER* size)
{
    FileObject* object = FileOf(file);
    if (object == nullptr)
        return FALSE;
    struct stat info {};
    if (Sys().fstat(object->Fd(), &info) != 0)
        return FailCall(errno, object->Host(), FALSE, "fstat");
    if (size != nullptr)
        size->QuadPart = info.st_size;
    return TRUE;
}

BOOL FlushFileBuffers(HANDLE file)
{
    FileObject* object = FileOf(file);
    if (object == nullptr)
        return FALSE;
    if (!object->CanWrite())
        return FailWith(ERROR_ACCESS_DENIED, object->Host(), FALSE, "fsync");
    if (RetryOnInterrupt([&] { return Sys().fsync(object->Fd()); }) != 0)
        return FailCall(errno, object->Host(), FALSE, "fsync");
    return TRUE;
}

// ---------------------------------------------------------------------------
// GetFileInformationByHandle
// ---------------------------------------------------------------------------
BOOL GetFileInformationByHandle(HANDLE file, BY_HANDLE_FILE_INFORMATION* info)
{
    FileObject* object = FileOf(file);
    if (object == nullptr)
        return FALSE;
    struct stat status {};
    if (Sys().fstat(object->Fd(), &status) != 0)
        return FailCall(errno, object->Host(), FALSE, "fstat");
    if (info == nullptr)
        return FailWith(ERROR_INVALID_PARAMETER, object->Host(), FALSE, "fstat");
    auto size = static_cast<std::uint64_t>(status.st_size);
    auto index = static_cast<std::uint64_t>(status.st_ino);
    *info = BY_HANDLE_FILE_INFORMATION{};
    info->dwFileAttributes = AttributesOf(status);
    // The host keeps no creation time: the last write stands in for it.
    info->ftCreationTime = FileTimeOf(status.st_mtim);
    info->ftLastAccessTime = FileTimeOf(status.st_atim);
    info->ftLastWriteTime = FileTimeOf(status.st_mtim);
    // The device number whole: Linux reports its 12-bit major and 20-bit
    // minor numbers in the low 32 bits, so no two file systems share one.
    info->dwVolumeSerialNumber = static_cast<DWORD>(status.st_dev);
    info->nFileSizeHigh = static_cast<DWORD>(size >> 32);
    info->nFileSizeLow = static_cast<DWORD>(size & 0xFFFFFFFFu);
    info->nNumberOfLinks = static_cast<DWORD>(status.st_nlink);
    info->nFileIndexHigh = static_cast<DWORD>(index >> 32);
    info->nFileIndexLow = static_cast<DWORD>(index & 0xFFFFFFFFu);
    return TRUE;
}
