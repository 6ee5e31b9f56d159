// Host paths in the Windows form that the platform hands back, and wide text
// to and from UTF-8.
#pragma once

#include "platform/afx/afx.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace velk::test {

// UTF-8 text to wide text, and back.
std::wstring Wide(std::string_view utf8);
std::string CStringToUtf8(const CString& text);

// A host path as the platform hands it back, made absolute and normal, each
// character that a Windows name cannot hold as U+F000 + its code:
//     "/tmp/a/./b/" => "C:\tmp\a\b"
CString WindowsPath(const std::filesystem::path& host);

} // namespace velk::test
