// What an open met, and the one rule every open of a file in the layer
// applies to it: opening never blocks, and only a regular file is let
// through. A FIFO, a socket or a character or block device named like a
// file would block the open or a read for ever, or read without end
// (/dev/zero). (A folder is opened as one only by an open that asks for a
// folder, O_DIRECTORY.)
//
//     UniqueFd fd(RobustOpen(host, O_RDONLY | kOpenNeverBlocks));
//     if (!fd.Valid()) ...                       // ENXIO: see below
//     struct stat info {};
//     if (Sys().fstat(fd.Get(), &info) != 0) ...
//     if (DWORD refused = AcceptOpenedEntry(fd.Get(), info))
//         return FailWith(refused, host, ...);
//
// The same holds for openat() below a folder descriptor: add kOpenNeverBlocks
// to its flags and judge the descriptor with AcceptOpenedEntry.
//
// An open that fails with ENXIO met a socket, a FIFO opened for writing that
// nobody reads, or a device without its driver: the errno table gives
// ERROR_CANT_ACCESS_FILE for it, the code of a refusal below.
//
// POSIX calls live only in platform/win32/posix; everything above sees Win32
// names.
#pragma once

#include "platform/win32/WinTypes.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace win32::detail {

// Added to the flags of every open of a name whose kind is not known yet: a
// FIFO without a writer or a device does not hold the open, and a terminal
// does not become the process's controlling one.
constexpr int kOpenNeverBlocks = O_NONBLOCK | O_NOCTTY;

// Judges the descriptor `fd` opened with kOpenNeverBlocks, `info` being its
// fstat. 0 when it is taken: a regular file, whose descriptor then blocks
// again as a file's does. Otherwise the Windows code of the refusal:
//   ERROR_ACCESS_DENIED     a folder (as Windows refuses to open one as a
//                           file)
//   ERROR_CANT_ACCESS_FILE  a FIFO, a socket, a character or block device
// or the code of a failing fcntl (errno set).
DWORD AcceptOpenedEntry(int fd, const struct stat& info);

} // namespace win32::detail
