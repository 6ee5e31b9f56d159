// A file descriptor with one owner; closing it releases its flock. And a
// directory stream with one owner.
//
// POSIX calls live only in platform/win32/posix; everything above sees Win32
// names.
#pragma once

#include "platform/win32/posix/Syscalls.h"

#include <memory>
#include <utility>

namespace win32::detail {

class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : m_fd(fd) {}
    ~UniqueFd() { Reset(); }
    UniqueFd(UniqueFd&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept
    {
        if (this != &other) {
            Reset();
            m_fd = std::exchange(other.m_fd, -1);
        }
        return *this;
    }

    int Get() const { return m_fd; }
    bool Valid() const { return m_fd >= 0; }
    int Release() { return std::exchange(m_fd, -1); }
    // Closes now; returns close()'s result (0 when nothing was open). Not
    // retried on EINTR: on Linux the descriptor is gone either way.
    int Reset()
    {
        int result = m_fd >= 0 ? Sys().close(m_fd) : 0;
        m_fd = -1;
        return result;
    }

private:
    int m_fd = -1;
};

struct DirCloser {
    void operator()(DIR* dir) const { Sys().closedir(dir); }
};
using UniqueDir = std::unique_ptr<DIR, DirCloser>;

} // namespace win32::detail
