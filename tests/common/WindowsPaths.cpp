// Host paths in the Windows form, and wide text to and from UTF-8.
#include "tests/common/WindowsPaths.h"

namespace velk::test {

std::wstring Wide(std::string_view utf8)
{
    if (utf8.empty())
        return {};
    int length =
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(),
                        length);
    return wide;
}

std::string CStringToUtf8(const CString& text)
{
    std::string utf8;
    int size =
        WideCharToMultiByte(CP_UTF8, 0, text, text.GetLength(), nullptr, 0, nullptr, nullptr);
    if (size > 0) {
        utf8.resize(static_cast<std::size_t>(size));
        WideCharToMultiByte(CP_UTF8, 0, text, text.GetLength(), utf8.data(), size, nullptr,
                            nullptr);
    }
    return utf8;
}

CString WindowsPath(const std::filesystem::path& host)
{
    // A character that Windows names cannot hold is handed back as U+F000
    // + its code: "/tmp/a\b" => C:\tmp\a U+F05C b.
    std::wstring text = L"C:";
    for (const std::filesystem::path& part : std::filesystem::absolute(host).lexically_normal()) {
        std::wstring name = Wide(part.string());
        if (name.empty() || name == L"/")
            continue;
        for (wchar_t& ch : name) {
            if (std::wstring_view(L"\\:*?\"<>|").find(ch) != std::wstring_view::npos)
                ch = static_cast<wchar_t>(0xF000 + ch);
        }
        text += L'\\' + name;
    }
    if (text.size() == 2)
        text += L'\\';
    return CString(text);
}

} // namespace velk::test
