// Registry keys: opening them in a view, reading their values.
#include "platform/win32/WinRegistry.h"

#include "platform/win32/Handles.h"
#include "platform/win32/NameMatch.h"
#include "platform/win32/RegistryDocument.h"
#include "platform/win32/WinError.h"
#include "platform/win32/WinProcess.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

using win32::detail::SameNameIgnoringCase;
using win32::registry::RegistryDocument;
using win32::registry::RegistryKey;
using win32::registry::RegistryValue;
using win32::registry::SplitKeyPath;

// ---------------------------------------------------------------------------
// helpers
// ---------------------------------------------------------------------------
namespace {

constexpr std::wstring_view kLocalMachine = L"HKEY_LOCAL_MACHINE";
constexpr std::wstring_view kClassesRoot = L"HKEY_CLASSES_ROOT";
constexpr std::wstring_view kRedirectionNode = L"WOW6432Node";

// The keys below SOFTWARE\Classes that the 32-bit view redirects.
constexpr std::wstring_view kRedirectedClasses[] = {
    L"CLSID", L"DirectShow", L"Interface", L"Media Type", L"MediaFoundation",
};

// An open key: the path it was opened by (its root spelled out), its view,
// and its values as they were at the open.
class KeyObject : public win32::detail::HandleObject {
public:
    KeyObject(std::wstring path, bool view32, std::vector<RegistryValue> values)
        : m_path(std::move(path)), m_view32(view32), m_values(std::move(values))
    {
    }
    const std::wstring& Path() const { return m_path; }
    bool View32() const { return m_view32; }
    const std::vector<RegistryValue>& Values() const { return m_values; }

private:
    std::wstring m_path;
    bool m_view32;
    std::vector<RegistryValue> m_values;
};

bool Is64BitKernel()
{
    BOOL wow64 = FALSE;
    return IsWow64Process(GetCurrentProcess(), &wow64) && wow64;
}

std::wstring JoinKeyPath(const std::vector<std::wstring>& parts)
{
    std::wstring path;
    for (const std::wstring& part : parts)
        path += (path.empty() ? L"" : L"\\") + part;
    return path;
}

// Where the key of `path` is stored, in the view asked for:
//     HKEY_CLASSES_ROOT\CLSID\{x}  (32-bit) => HKEY_LOCAL_MACHINE\SOFTWARE\Classes\WOW6432Node\CLSID\{x}
//     HKEY_LOCAL_MACHINE\SOFTWARE\A (32-bit) => HKEY_LOCAL_MACHINE\SOFTWARE\WOW6432Node\A
std::wstring StoredPath(const std::wstring& path, bool view32)
{
    std::vector<std::wstring> parts = SplitKeyPath(path);
    if (!parts.empty() && SameNameIgnoringCase(parts[0], kClassesRoot)) {
        parts[0] = L"SOFTWARE";
        parts.insert(parts.begin() + 1, L"Classes");
        parts.insert(parts.begin(), std::wstring(kLocalMachine));
    }
    if (!view32 || !Is64BitKernel() || parts.size() < 3 || !SameNameIgnoringCase(parts[1], L"SOFTWARE"))
        return JoinKeyPath(parts);
    if (SameNameIgnoringCase(parts[2], kRedirectionNode))
        return JoinKeyPath(parts);
    if (!SameNameIgnoringCase(parts[2], L"Classes")) {
        parts.insert(parts.begin() + 2, std::wstring(kRedirectionNode));
        return JoinKeyPath(parts);
    }
    if (parts.size() >= 4) {
        for (std::wstring_view redirected : kRedirectedClasses) {
            if (SameNameIgnoringCase(parts[3], redirected)) {
                parts.insert(parts.begin() + 3, std::wstring(kRedirectionNode));
                break;
            }
        }
    }
    return JoinKeyPath(parts);
}

// The path of a root key; empty for any other handle.
std::wstring RootPath(HKEY key)
{
    if (key == HKEY_LOCAL_MACHINE)
        return std::wstring(kLocalMachine);
    if (key == HKEY_CLASSES_ROOT)
        return std::wstring(kClassesRoot);
    return {};
}

// The values of the key at `path` in the registry file as it is now.
// ERROR_FILE_NOT_FOUND for a missing key; a root always exists.
LSTATUS ReadKey(const std::wstring& path, bool view32, std::vector<RegistryValue>& values)
{
    RegistryDocument document;
    if (DWORD status = win32::registry::LoadRegistry(document); status != ERROR_SUCCESS)
        return static_cast<LSTATUS>(status);
    const RegistryKey* key = document.FindKey(StoredPath(path, view32));
    if (key) {
        values = key->values;
        return ERROR_SUCCESS;
    }
    return SplitKeyPath(path).size() == 1 ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
}

void StoreWideChar(LPBYTE data, std::size_t index, wchar_t c)
{
    std::memcpy(data + index * sizeof(wchar_t), &c, sizeof c);
}

} // namespace

// ---------------------------------------------------------------------------
// RegOpenKeyExW
// ---------------------------------------------------------------------------
LSTATUS RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD options, REGSAM desired, PHKEY result)
{
    if (!result)
        return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    constexpr REGSAM kViews = KEY_WOW64_32KEY | KEY_WOW64_64KEY;
    if (options != 0 || (desired & kViews) == kViews)
        return ERROR_INVALID_PARAMETER;

    // The default view of this 32-bit program is the 32-bit one.
    std::wstring path = RootPath(key);
    bool view32 = true;
    if (path.empty()) {
        const KeyObject* parent = win32::detail::HandleAs<KeyObject>(key);
        if (!parent)
            return ERROR_INVALID_HANDLE;
        path = parent->Path();
        view32 = parent->View32();
    }
    if (desired & KEY_WOW64_32KEY)
        view32 = true;
    else if (desired & KEY_WOW64_64KEY)
        view32 = false;
    if (subKey && *subKey)
        path += L"\\" + JoinKeyPath(SplitKeyPath(subKey));

    std::vector<RegistryValue> values;
    if (LSTATUS status = ReadKey(path, view32, values); status != ERROR_SUCCESS)
        return status;
    *result = static_cast<HKEY>(win32::detail::RegisterHandle(
        std::make_unique<KeyObject>(std::move(path), view32, std::move(values))));
    return ERROR_SUCCESS;
}

// ---------------------------------------------------------------------------
// RegQueryValueExW
// ---------------------------------------------------------------------------
LSTATUS RegQueryValueExW(HKEY key, LPCWSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data,
                         LPDWORD size)
{
    if (reserved || (data && !size))
        return ERROR_INVALID_PARAMETER;
    std::vector<RegistryValue> rootValues;
    const std::vector<RegistryValue>* values = nullptr;
    if (std::wstring root = RootPath(key); !root.empty()) {
        if (LSTATUS status = ReadKey(root, true, rootValues); status != ERROR_SUCCESS)
            return status;
        values = &rootValues;
    } else if (const KeyObject* object = win32::detail::HandleAs<KeyObject>(key)) {
        values = &object->Values();
    } else {
        return ERROR_INVALID_HANDLE;
    }

    const RegistryValue* value = win32::registry::FindValue(*values, valueName ? valueName : L"");
    if (!value)
        return ERROR_FILE_NOT_FOUND;
    if (type)
        *type = value->type;

    const bool isText = value->type == REG_SZ || value->type == REG_EXPAND_SZ || value->type == REG_MULTI_SZ;
    std::wstring text;
    DWORD needed = 0;
    DWORD capacity = size ? *size : 0;
    bool fits = false;
    if (isText) {
        // Two bytes per WCHAR; an odd last byte counts one and takes a WCHAR.
        text = win32::registry::TextOfData(value->data.data(), value->data.size());
        const bool odd = value->data.size() % 2 != 0;
        if (odd)
            text += static_cast<wchar_t>(value->data.back());
        needed = static_cast<DWORD>(text.size() * 2 - (odd ? 1 : 0));
        fits = text.size() * 2 <= capacity;
    } else {
        needed = static_cast<DWORD>(value->data.size());
        fits = needed <= capacity;
    }
    if (!data) {
        if (size)
            *size = needed;
        return ERROR_SUCCESS;
    }
    if (!fits) {
        *size = needed;
        return ERROR_MORE_DATA;
    }
    if (isText) {
        for (std::size_t i = 0; i < text.size(); ++i)
            StoreWideChar(data, i, text[i]);
    } else if (!value->data.empty()) {
        std::memcpy(data, value->data.data(), value->data.size());
    }
    *size = needed;
    return ERROR_SUCCESS;
}

// ---------------------------------------------------------------------------
// RegCloseKey
// ---------------------------------------------------------------------------
LSTATUS RegCloseKey(HKEY key)
{
    if (!RootPath(key).empty())
        return ERROR_SUCCESS;
    if (!win32::detail::HandleAs<KeyObject>(key) || !win32::detail::DestroyHandle(key))
        return ERROR_INVALID_HANDLE;
    return ERROR_SUCCESS;
}
