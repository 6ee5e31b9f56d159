// The object behind a file HANDLE: an open descriptor, the access it was
// opened for, and the flock that carries its share mode. Destroying it
// (CloseHandle) closes the descriptor, which releases the lock.
//
// POSIX calls live only in platform/win32/posix; everything above sees Win32
// names.
#pragma once

#include "platform/win32/Handles.h"
#include "platform/win32/WinTypes.h"
#include "platform/win32/posix/UniqueFd.h"

#include <string>

namespace win32::detail {

class FileObject : public HandleObject {
public:
    FileObject(UniqueFd fd, DWORD access, std::string host)
        : m_fd(std::move(fd)), m_access(access), m_host(std::move(host))
    {
    }

    int Fd() const { return m_fd.Get(); }
    // GENERIC_READ / GENERIC_WRITE as asked at the open.
    bool CanRead() const;
    bool CanWrite() const;
    const std::string& Host() const { return m_host; }

private:
    UniqueFd m_fd;
    DWORD m_access;
    std::string m_host;
};

} // namespace win32::detail
