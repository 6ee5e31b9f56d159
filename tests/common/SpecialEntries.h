// Names that lead to no regular file, made on the host for tests: a FIFO, a
// bound socket's name, a character device node. Each answers false when the
// host does not let it be made (a path too long for a socket, no right to
// make device nodes).
#pragma once

#include <filesystem>

namespace velk::test {

bool MakeFifo(const std::filesystem::path& path);
bool MakeSocket(const std::filesystem::path& path);
// A node of the null device (character device 1, 3).
bool MakeNullDevice(const std::filesystem::path& path);

} // namespace velk::test
