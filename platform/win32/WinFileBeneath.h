// Files and folders below an open folder handle.
//
// The layer's form of resolving a path below a root handle without following
// reparse points: on Windows, NtCreateFile with a RootDirectory and
// OBJ_DONT_REPARSE, and renames and deletes made on the handle so opened.
// What the call acts on is decided by what the file system holds at the
// moment of the call, not by the text of a path: nothing outside the root
// can be reached, whatever links the folder holds or comes to hold.
//
// `root` is a folder handle: CreateFileW on a folder with
// FILE_FLAG_BACKUP_SEMANTICS (the root itself may be reached through links).
// Another handle: ERROR_INVALID_HANDLE, a file's: ERROR_DIRECTORY.
//
// `path` is relative to the root:
//     Sub\a.txt, Sub/a.txt, \Sub\a.txt, .\Sub\\a.txt  => root/Sub/a.txt
//     Sub\..\a.txt                                    => root/a.txt
//     ..\x, Sub\..\..\x, "", ".", "\"                  => ERROR_BAD_PATHNAME
//     C:\x, C:x, \\server\share, \\?\C:\x, \\.\x, a:b  => ERROR_INVALID_NAME
// "\" and "/" separate; leading and doubled separators and "." count for
// nothing; ".." takes back the name before it and may not climb above the
// root (it is worked out on the text: the name it takes back is never
// looked at). A name may not hold a control character or any of
// < > : " | ? * (ERROR_INVALID_NAME); the private-use characters that
// stand for them in host names (WinFile.h) reach those host names. Each
// name is found without regard to letter case (the exact name first); a new
// one is created with the case given. A symbolic link met below the root
// stops the call with ERROR_STOPPED_ON_SYMLINK, the last name included,
// except where a call below says that it acts on a link itself. A folder
// missing on the way, or a file in its place: ERROR_PATH_NOT_FOUND.
#pragma once

#include "platform/win32/WinFile.h"

// CreateFileW for root/path, with the same access, share modes and
// dispositions and the same refusals (a folder: ERROR_ACCESS_DENIED). Opening
// never waits on what the entry is: anything but a regular file or a folder
// is refused with ERROR_CANT_ACCESS_FILE.
HANDLE CreateFileBeneathW(HANDLE root, LPCWSTR fileName, DWORD desiredAccess, DWORD shareMode,
                          DWORD creationDisposition);

// The attributes of the entry itself: a link is FILE_ATTRIBUTE_REPARSE_POINT,
// with FILE_ATTRIBUTE_DIRECTORY when it points to a folder (never followed
// further). INVALID_FILE_ATTRIBUTES as GetFileAttributesW fails.
DWORD GetFileAttributesBeneathW(HANDLE root, LPCWSTR fileName);
// As SetFileAttributesW. A file that holds more than one link is shared with
// its other names, which may lie outside the root: ERROR_ACCESS_DENIED.
BOOL SetFileAttributesBeneathW(HANDLE root, LPCWSTR fileName, DWORD attributes);

// As CreateDirectoryW: ERROR_ALREADY_EXISTS when the name is taken (by a
// link too).
BOOL CreateDirectoryBeneathW(HANDLE root, LPCWSTR pathName);
// As RemoveDirectoryW; a link to a folder is removed itself.
BOOL RemoveDirectoryBeneathW(HANDLE root, LPCWSTR pathName);
// As DeleteFileW; a link is removed itself, never its target.
BOOL DeleteFileBeneathW(HANDLE root, LPCWSTR fileName);

// As MoveFileExW, both names below the same root (MOVEFILE_REPLACE_EXISTING;
// no copy across file systems). A link as either name:
// ERROR_STOPPED_ON_SYMLINK.
BOOL MoveFileBeneathW(HANDLE root, LPCWSTR existingFileName, LPCWSTR newFileName, DWORD flags);

// As ReplaceFileW: the replacement takes the place of the replaced file and
// keeps its owner and permission bits, as Windows keeps the replaced file's
// attributes and security (an owner that this process may not give stays
// its own; the group and the bits are still kept). ERROR_FILE_NOT_FOUND
// when there is no file to replace; a read-only, locked or running file as
// MoveFileExW refuses it; a link as either name: ERROR_STOPPED_ON_SYMLINK.
BOOL ReplaceFileBeneathW(HANDLE root, LPCWSTR replacedFileName, LPCWSTR replacementFileName);
