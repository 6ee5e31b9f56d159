// The names of the temporary files that downloads write before they replace
// their targets.
#include "client/DownloadTemporary.h"

#include <cstdint>
#include <random>

namespace {

constexpr wchar_t kPrefix[] = L"~velk-";
constexpr int kPrefixLength = 6;
constexpr int kDigitCount = 16;

// The longest name the host's file systems take, in bytes of UTF-8.
constexpr int kLongestHostName = 255;

// Bytes of UTF-8 that c takes (a character that the host cannot hold takes
// fewer there).
int Utf8Size(wchar_t c)
{
    const auto code = static_cast<std::uint32_t>(c);
    return code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
}

wchar_t AsciiLower(wchar_t c)
{
    return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c;
}

bool IsHexDigit(wchar_t c)
{
    return (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f') || (c >= L'A' && c <= L'F');
}

} // namespace

CString NewDownloadTemporaryName(const CString& targetName)
{
    static constexpr wchar_t kDigits[] = L"0123456789abcdef";
    // Seeded once a thread: reading the system's random source for every
    // name costs more than the rest of a small download's local work.
    thread_local std::mt19937_64 random([] {
        std::random_device device;
        return (static_cast<std::uint64_t>(device()) << 32) ^ device();
    }());
    std::uint64_t value = random();
    CString name(kPrefix);
    for (int i = 0; i < kDigitCount; ++i, value >>= 4)
        name += kDigits[value & 0xF];
    // The extension of the target's name ("a.b.dll" => ".dll"), as much of
    // it as the host's name limit leaves room for.
    int dot = targetName.ReverseFind(L'.');
    if (dot < 0)
        return name;
    int room = kLongestHostName - kPrefixLength - kDigitCount;
    int end = dot;
    while (end < targetName.GetLength() && Utf8Size(targetName[end]) <= room)
        room -= Utf8Size(targetName[end++]);
    return name + targetName.Mid(dot, end - dot);
}

bool IsDownloadTemporaryName(const CString& name)
{
    if (name.GetLength() < kPrefixLength + kDigitCount)
        return false;
    for (int i = 0; i < kPrefixLength; ++i)
        if (AsciiLower(name[i]) != kPrefix[i])
            return false;
    for (int i = kPrefixLength; i < kPrefixLength + kDigitCount; ++i)
        if (!IsHexDigit(name[i]))
            return false;
    const int end = kPrefixLength + kDigitCount;
    return name.GetLength() == end || name[end] == L'.';
}
