// The names of the temporary files that downloads write before they replace
// their targets.
#include "client/DownloadTemporary.h"

#include <cstdint>
#include <random>

namespace {

constexpr wchar_t kPrefix[] = L"~velk-";
constexpr int kPrefixLength = 6;
constexpr int kDigitCount = 16;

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
    // The extension of the target's name ("a.b.dll" => ".dll").
    int dot = targetName.ReverseFind(L'.');
    if (dot >= 0)
        name += targetName.Mid(dot);
    return name;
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
