// Files, folders and directory listings.
//
// Every path argument takes the Windows form ("C:\dir\file", "\" or "/",
// doubled separators counting as one, relative to the current folder) or a
// POSIX absolute path ("/dir/file"). Drive C: is the POSIX root; another
// drive letter is a path that does not exist (ERROR_PATH_NOT_FOUND). An
// existing file or folder is found whatever the letter case of the name
// given; a new one is created with the case given.
//
// Host names that Windows cannot hold: a host name may hold "\" and
// : * ? " < > |. Each such character of a host name is mapped to the
// private-use character U+F000 + its code when the name enters the layer (a
// listing, the current folder, the module path, Toolhelp's paths) and back
// when it leaves (every path argument), so that a listed name never holds a
// separator or a device character and every path round-trips to the same
// host file: the host file "..\x.txt" is listed as ".." U+F05C "x.txt", and
// that name opens, moves or deletes that file and nothing else. A host name
// holding one of those private-use characters itself is listed with its
// UTF-8 bytes as U+DC80 + byte, as a name that is not UTF-8 is, so that it
// too round-trips.
//
// Since the tests run as root, the layer enforces two Windows rules itself:
// - read-only (FILE_ATTRIBUTE_READONLY, the absence of the owner's write
//   bit): opening such a file for writing, deleting it, or copying or moving
//   over it fails with ERROR_ACCESS_DENIED;
// - sharing: a handle opened with share mode 0 is exclusive across
//   processes (flock LOCK_EX); any other share mode takes a shared lock.
//   An open, delete, copy or move that meets a conflicting lock fails with
//   ERROR_SHARING_VIOLATION.
// New files get the execute bits when their extension is ".exe", ".com",
// ".bat" or ".cmd" (0777 & ~umask), else 0666 & ~umask.
//
// Symbolic links are never followed by a listing: a link is reported with
// FILE_ATTRIBUTE_REPARSE_POINT (and FILE_ATTRIBUTE_DIRECTORY when it points
// to a folder), as Windows reports one.
#pragma once

#include "platform/win32/WinTypes.h"

#include <cstdio>

constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x00000001;
constexpr DWORD FILE_ATTRIBUTE_HIDDEN = 0x00000002;
constexpr DWORD FILE_ATTRIBUTE_SYSTEM = 0x00000004;
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x00000010;
constexpr DWORD FILE_ATTRIBUTE_ARCHIVE = 0x00000020;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x00000080;
constexpr DWORD FILE_ATTRIBUTE_REPARSE_POINT = 0x00000400;
constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFF;

constexpr DWORD GENERIC_READ = 0x80000000;
constexpr DWORD GENERIC_WRITE = 0x40000000;
constexpr DWORD FILE_SHARE_READ = 0x00000001;
constexpr DWORD FILE_SHARE_WRITE = 0x00000002;
constexpr DWORD FILE_SHARE_DELETE = 0x00000004;

// CreateFileW's flags: open a folder (as a handle to the folder itself), and
// do not follow a symbolic link that the last component names.
constexpr DWORD FILE_FLAG_BACKUP_SEMANTICS = 0x02000000;
constexpr DWORD FILE_FLAG_OPEN_REPARSE_POINT = 0x00200000;

constexpr DWORD CREATE_NEW = 1;
constexpr DWORD CREATE_ALWAYS = 2;
constexpr DWORD OPEN_EXISTING = 3;
constexpr DWORD OPEN_ALWAYS = 4;
constexpr DWORD TRUNCATE_EXISTING = 5;

constexpr DWORD FILE_BEGIN = 0;
constexpr DWORD FILE_CURRENT = 1;
constexpr DWORD FILE_END = 2;

struct SECURITY_ATTRIBUTES;
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;

// 100-nanosecond intervals since 1601-01-01 UTC.
struct FILETIME {
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
};

union LARGE_INTEGER {
    struct {
        DWORD LowPart;
        LONG HighPart;
    } u;
    LONGLONG QuadPart;
};

struct WIN32_FIND_DATAW {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD dwReserved0;
    DWORD dwReserved1;
    WCHAR cFileName[MAX_PATH];
    WCHAR cAlternateFileName[14];
};
using LPWIN32_FIND_DATAW = WIN32_FIND_DATAW*;

struct BY_HANDLE_FILE_INFORMATION {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD dwVolumeSerialNumber;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD nNumberOfLinks;
    DWORD nFileIndexHigh;
    DWORD nFileIndexLow;
};

// Opens or creates a file. Share mode 0 is exclusive across processes (see
// above); a handle with access 0 (for GetFileInformationByHandle) takes no
// lock and meets none. An existing file is locked before CREATE_ALWAYS /
// TRUNCATE_EXISTING cut it, so a file held elsewhere is never cut. After
// CREATE_ALWAYS and OPEN_ALWAYS the last error is ERROR_ALREADY_EXISTS when
// the file was there, else 0.
// The open never waits for what it meets, and only a regular file is
// opened: a FIFO, a socket or a device is refused (ERROR_CANT_ACCESS_FILE),
// after following a symbolic link, and a folder (ERROR_ACCESS_DENIED). With
// FILE_FLAG_BACKUP_SEMANTICS and OPEN_EXISTING a folder opens too (links on
// the way followed): a handle that only the calls of WinFileBeneath.h,
// GetFileInformationByHandle and CloseHandle take. With
// FILE_FLAG_OPEN_REPARSE_POINT a symbolic link as the last component is not
// followed and, since the host cannot open a link itself, refused
// (ERROR_STOPPED_ON_SYMLINK). The other flags and attributes and
// templateFile are ignored.
// INVALID_HANDLE_VALUE on failure: ERROR_FILE_NOT_FOUND,
// ERROR_PATH_NOT_FOUND (a missing parent), ERROR_FILE_EXISTS (CREATE_NEW),
// ERROR_ACCESS_DENIED, ERROR_SHARING_VIOLATION, ERROR_CANT_ACCESS_FILE,
// ERROR_STOPPED_ON_SYMLINK, ERROR_INVALID_PARAMETER (unknown disposition).
HANDLE CreateFileW(LPCWSTR fileName, DWORD desiredAccess, DWORD shareMode,
                   LPSECURITY_ATTRIBUTES securityAttributes, DWORD creationDisposition,
                   DWORD flagsAndAttributes, HANDLE templateFile);
// Reads up to `toRead` bytes; *read 0 at the end of the file. A handle
// opened without GENERIC_READ: ERROR_ACCESS_DENIED (and GENERIC_WRITE for
// WriteFile, SetEndOfFile, FlushFileBuffers).
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD toRead, LPDWORD read, void* overlapped);
// Writes all bytes or fails (ERROR_DISK_FULL, ...); *written says how many
// went out before a failure.
BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD toWrite, LPDWORD written, void* overlapped);
BOOL SetFilePointerEx(HANDLE file, LARGE_INTEGER distance, LARGE_INTEGER* newPosition,
                      DWORD moveMethod);
BOOL SetEndOfFile(HANDLE file);
BOOL GetFileSizeEx(HANDLE file, LARGE_INTEGER* size);
BOOL FlushFileBuffers(HANDLE file);
BOOL GetFileInformationByHandle(HANDLE file, BY_HANDLE_FILE_INFORMATION* info);
// Closes any handle of the layer (files, finds, processes, tokens).
BOOL CloseHandle(HANDLE handle);

// FILE_ATTRIBUTE_DIRECTORY for a folder, FILE_ATTRIBUTE_ARCHIVE for a file,
// plus FILE_ATTRIBUTE_READONLY without the owner's write bit.
// INVALID_FILE_ATTRIBUTES when the path does not exist (ERROR_FILE_NOT_FOUND
// or ERROR_PATH_NOT_FOUND). Symbolic links are followed.
DWORD GetFileAttributesW(LPCWSTR fileName);
// Only FILE_ATTRIBUTE_READONLY has an effect (it clears or sets the owner's
// write bit of a file; a folder's mode is left alone); the other bits are
// accepted and ignored.
BOOL SetFileAttributesW(LPCWSTR fileName, DWORD attributes);

// One level: ERROR_ALREADY_EXISTS when present, ERROR_PATH_NOT_FOUND when
// the parent is missing.
BOOL CreateDirectoryW(LPCWSTR pathName, LPSECURITY_ATTRIBUTES securityAttributes);
// ERROR_DIR_NOT_EMPTY when the folder holds anything; ERROR_DIRECTORY for a
// file. A symbolic link to a folder is removed itself (its target is not
// touched).
BOOL RemoveDirectoryW(LPCWSTR pathName);
// Files only (a folder gives ERROR_ACCESS_DENIED); read-only and locked
// files are refused. A symbolic link is removed itself, never its target.
BOOL DeleteFileW(LPCWSTR fileName);
// Copies content, attributes (read-only and the execute bits) and the
// last-write time. failIfExists TRUE: ERROR_FILE_EXISTS when the target is
// there; FALSE overwrites, unless the target is read-only or a folder
// (ERROR_ACCESS_DENIED), locked (ERROR_SHARING_VIOLATION), or the source
// itself (ERROR_SHARING_VIOLATION). The source is read under a shared lock:
// one held with share mode 0 cannot be copied (ERROR_SHARING_VIOLATION).
// A copy that fails half-way removes its target.
BOOL CopyFileW(LPCWSTR existingFileName, LPCWSTR newFileName, BOOL failIfExists);

// Renames a file or a folder (a link moves itself). An existing target:
// ERROR_ALREADY_EXISTS without MOVEFILE_REPLACE_EXISTING; with it, a folder
// or read-only target is ERROR_ACCESS_DENIED. A locked source or target, or
// a target that is a running program: ERROR_SHARING_VIOLATION (a read-only
// or running source moves). A target that is the
// source in another letter case renames to the case given. Across file
// systems: MOVEFILE_COPY_ALLOWED copies a file and removes the source, else
// ERROR_NOT_SAME_DEVICE.
constexpr DWORD MOVEFILE_REPLACE_EXISTING = 0x00000001;
constexpr DWORD MOVEFILE_COPY_ALLOWED = 0x00000002;
BOOL MoveFileExW(LPCWSTR existingFileName, LPCWSTR newFileName, DWORD flags);

// Directory listing. `fileName` is a folder and a mask of "*" and "?"
// matched without regard to case ("*.*" matches every name, with or
// without a dot). "." and ".." are listed first when the mask takes them
// (a drive's root has none), as on Windows; then the names sorted without
// regard to case, hidden ones included. The entries are read when the
// listing starts. Failure gives INVALID_HANDLE_VALUE: ERROR_FILE_NOT_FOUND
// when nothing matches (or the mask is empty, "C:\dir"),
// ERROR_PATH_NOT_FOUND for a missing folder, ERROR_ACCESS_DENIED for one
// that cannot be read. FindNextFileW's FALSE with ERROR_NO_MORE_FILES ends
// the listing and leaves *findData as it was.
HANDLE FindFirstFileW(LPCWSTR fileName, LPWIN32_FIND_DATAW findData);
BOOL FindNextFileW(HANDLE find, LPWIN32_FIND_DATAW findData);
BOOL FindClose(HANDLE find);

// Opens a file named by an ANSI (Windows-1252) path with a C runtime mode
// ("r", "w", "a", with "+", "b", "t", "x"), as the Microsoft runtime does:
// the stream is not shared (share mode 0 until fclose). Returns 0 and sets
// *file, or an errno value and *file null: ENOENT (missing file or folder),
// EACCES (read-only, locked, a folder), EEXIST ("wx"), EINVAL (arguments).
int fopen_s(std::FILE** file, const char* fileName, const char* mode);
// fopen_s for a path and mode in UTF-16 text: any name a folder can hold.
int _wfopen_s(std::FILE** file, const wchar_t* fileName, const wchar_t* mode);
