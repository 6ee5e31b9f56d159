// The machine registry as one text in the .reg export format, read and
// written.
//
//     Windows Registry Editor Version 5.00
//
//     [HKEY_LOCAL_MACHINE\SOFTWARE\WOW6432Node\Microsoft\Driver\CurrentVersion]
//     @="default value"
//     "Version"="11.0"
//     "Path"=hex(2):25,00,53,00,00,00
//     "Count"=dword:0000000a
//
// Sections name keys by their full path; a key named twice gets the values
// of both, the later one winning, so a section appended to the file changes
// the registry as importing it would. "[-path]" removes a key and its
// subkeys, "name"=- a value. Strings escape only "\\" and "\""; hex(N) holds
// the raw bytes of a value of type N (hex: REG_BINARY), wrapped onto
// indented lines after a "\" when long; lines starting with ";" are notes.
// HKEY_CLASSES_ROOT is HKEY_LOCAL_MACHINE\SOFTWARE\Classes. Key and value
// names compare without regard to case and keep the case first written.
// The text is UTF-8 (a BOM allowed) or UTF-16LE with its BOM, as regedit
// exports it.
#pragma once

#include "platform/win32/WinTypes.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace win32::registry {

struct RegistryValue {
    std::wstring name; // empty: the default value ("@")
    DWORD type = 0;
    std::vector<BYTE> data; // as stored: strings in UTF-16LE with their NUL
};

// The value named `name` (without regard to case; "" the default value).
const RegistryValue* FindValue(const std::vector<RegistryValue>& values, std::wstring_view name);

struct RegistryKey {
    std::wstring path; // "HKEY_LOCAL_MACHINE\SOFTWARE\X" in the case first written
    std::vector<RegistryValue> values;

    const RegistryValue* FindValue(std::wstring_view name) const { return registry::FindValue(values, name); }
};

class RegistryDocument {
public:
    // Replaces the content with that of the .reg text `bytes`. An empty
    // text is an empty registry. A text that is not a .reg export (another
    // first line, a line that is neither a section, a value nor a note, a
    // value before any section, a broken string, hexadecimal or dword)
    // gives ERROR_BADDB, leaves the document empty and sets ErrorLine to the
    // 1-based line of the fault; ERROR_SUCCESS otherwise.
    DWORD Parse(std::string_view bytes);
    int ErrorLine() const { return m_errorLine; }

    // The whole registry as a .reg text in UTF-8 with CR LF line ends, keys
    // in path order, each key's values in the order they were set.
    std::string Serialize() const;

    // The key at `path` ("HKEY_LOCAL_MACHINE\...", "HKLM\...",
    // "HKEY_CLASSES_ROOT\..." or "HKCR\..."); null when absent.
    const RegistryKey* FindKey(std::wstring_view path) const;

    // Changes: a missing key is created with the keys above it. Strings
    // are stored with their NUL, as an import stores them.
    void SetString(std::wstring_view path, std::wstring_view name, std::wstring_view text);
    void SetExpandString(std::wstring_view path, std::wstring_view name, std::wstring_view text);
    void SetDword(std::wstring_view path, std::wstring_view name, DWORD value);
    void SetValue(std::wstring_view path, std::wstring_view name, DWORD type, std::vector<BYTE> data);
    // False when there was nothing to remove.
    bool DeleteValue(std::wstring_view path, std::wstring_view name);
    // Removes the key and every key below it.
    bool DeleteKey(std::wstring_view path);

private:
    RegistryKey& Key(std::wstring_view path);

    // Keys by their folded path, in path order.
    std::map<std::wstring, RegistryKey> m_keys;
    int m_errorLine = 0;
};

// The components of a key path; empty ones are left out:
//     HKLM\SOFTWARE\\A\ => {"HKLM", "SOFTWARE", "A"}
std::vector<std::wstring> SplitKeyPath(std::wstring_view path);

// The UTF-16LE bytes of `text` and a NUL, as a REG_SZ value stores it.
std::vector<BYTE> StringData(std::wstring_view text);
// UTF-16LE bytes as text: a surrogate pair is one character, an unpaired
// surrogate stays as it is, an odd last byte is left out.
std::wstring TextOfData(const BYTE* data, std::size_t size);

// The registry file (WindowsLocations.h: VELK_REGISTRY_FILE, by default
// /var/lib/velk/registry.reg), read whole. A missing file is an empty
// registry. ERROR_SUCCESS, ERROR_BADDB for a text that is not a .reg
// export, or the Windows code of a failed read.
DWORD LoadRegistry(RegistryDocument& document);
// Writes the document to the registry file, replacing it at once (a
// reader sees the old or the new text, never a part), and creating its
// folder when missing. ERROR_SUCCESS or the Windows code of the failure.
DWORD SaveRegistry(const RegistryDocument& document);

} // namespace win32::registry
