// The PE files of tests/fixtures/pe (made by tests/fixtures/make-pe-fixtures):
// version-1.4.9.0.ocx, version-2.0.0.0.dll, garbage.dll, ... For the test
// programs, which know the source folder (VELK_SOURCE_DIR).
#pragma once

#include "tests/common/FileBytes.h"

#include <filesystem>
#include <string>

namespace velk::test {

inline std::filesystem::path PeFixturePath(const std::string& name)
{
    return std::filesystem::path(VELK_SOURCE_DIR) / "tests" / "fixtures" / "pe" / name;
}

// The fixture's bytes.
inline std::string PeFixture(const std::string& name)
{
    return ReadBytes(PeFixturePath(name));
}

} // namespace velk::test
