// The file version text of a file's version resource.
#include "engine/FileVersion.h"

#include "tests/common/CStringPrinter.h"
#include "tests/common/PeFixtures.h"

#include <gtest/gtest.h>

#include <string>

namespace {

CString Fixture(const char* name)
{
    return CString(velk::test::PeFixturePath(name).c_str());
}

TEST(GetFileVersion, FourPartsOfTheFileVersion)
{
    const struct {
        const char* name;
        bool found;
        const wchar_t* version;
    } cases[] = {
        // The file version, not the product version (9.8.7.6).
        {"version-2.0.0.0.dll", true, L"2.0.0.0"},
        {"version-1.4.9.0.ocx", true, L"1.4.9.0"},
        {"version-1.5.0.0.dll", true, L"1.5.0.0"},
        // No leading zeros, no fixed widths.
        {"version-10.2.0.117.exe", true, L"10.2.0.117"},
        {"no-version.dll", false, L""},
        {"no-resources.dll", false, L""},
        {"truncated.dll", false, L""},
        {"garbage.dll", false, L""},
        {"missing.dll", false, L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CString version(L"previous");
        EXPECT_EQ(GetFileVersion(Fixture(c.name), version), c.found);
        EXPECT_EQ(version, c.version);
    }
}

} // namespace
