// The program's resources: registration, lookup and string loading.
#include "platform/win32/WinResource.h"

#include "platform/win32/ResourceLanguages.h"
#include "platform/win32/WinString.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace {

// The program's module handle: an address that only identifies it.
const char kProgramModuleTag = 0;

// The handle is the address of a private constant; its address serves only as an identity.
// GetModuleHandleW(nullptr) returns it, and IsProgramModule accepts it or null.
HMODULE ProgramModule()
{
    return reinterpret_cast<HMODULE>(const_cast<char*>(&kProgramModuleTag));
}

// The registered resources, in registration order. A deque: handles given
// out point into it and stay valid when more are registered.
std::deque<win32::ResourceData>& Registry()
{
    static std::deque<win32::ResourceData> resources;
    return resources;
}

// A resource type or name as given to FindResource: an ordinal, or a text
// ("#123" is ordinal 123).
struct ResourceKey {
    bool isOrdinal;
    WORD ordinal;
    std::wstring text;
};

ResourceKey MakeKey(LPCWSTR name)
{
    // An integer resource gives its low word as the ordinal.
    if (IS_INTRESOURCE(name))
        return {true, static_cast<WORD>(reinterpret_cast<ULONG_PTR>(name)), {}};
    // "#" followed only by decimal digits is an ordinal: "#123" gives 123. Reading stops once the
    // value passes 0xFFFF, so "#70000" or "#12a" stays a text key.
    if (name[0] == L'#' && name[1] != L'\0') {
        unsigned value = 0;
        const wchar_t* p = name + 1;
        while (*p >= L'0' && *p <= L'9' && value <= 0xFFFF)
            value = value * 10 + static_cast<unsigned>(*p++ - L'0');
        if (*p == L'\0' && value <= 0xFFFF)
            return {true, static_cast<WORD>(value), {}};
    }
    return {false, 0, name};
}

bool KeyMatches(const ResourceKey& key, const wchar_t* text, WORD ordinal)
{
    // An ordinal key matches only entries stored by number, with null text. A text key matches
    // stored text without regard to case and never matches a number.
    if (key.isOrdinal)
        return text == nullptr && ordinal == key.ordinal;
    return text != nullptr && _wcsicmp(text, key.text.c_str()) == 0;
}

bool IsProgramModule(HMODULE module)
{
    return module == nullptr || module == ProgramModule();
}

// The registered resources of that type and name, in every language;
// the last error says what was missing when there are none.
std::vector<const win32::ResourceData*> FindAllLanguages(HMODULE module, LPCWSTR type,
                                                         LPCWSTR name)
{
    std::vector<const win32::ResourceData*> found;
    // Only the program itself is known as a module; any other handle is refused before the
    // arguments are checked.
    if (!IsProgramModule(module)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return found;
    }
    if (type == nullptr || name == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return found;
    }
    const std::deque<win32::ResourceData>& all = Registry();
    if (all.empty()) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return found;
    }
    const ResourceKey typeKey = MakeKey(type);
    const ResourceKey nameKey = MakeKey(name);
    bool typeFound = false;
    // Scans every registered resource in registration order. Whether any had the type decides
    // between type-not-found and name-not-found.
    for (const win32::ResourceData& r : all) {
        if (!KeyMatches(typeKey, r.typeName, r.typeId))
            continue;
        typeFound = true;
        if (KeyMatches(nameKey, r.name, r.nameId))
            found.push_back(&r);
    }
    if (found.empty())
        SetLastError(typeFound ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND);
    return found;
}

// The language order of a lookup without a language.
const win32::ResourceData* ChooseLanguage(const std::vector<const win32::ResourceData*>& found)
{
    if (found.empty())
        return nullptr;
    // Each language of ResourceLanguageOrder is tried in turn across all matches, and the first
    // hit wins. When none fits, the earliest registered match is used.
    for (LANGID language : win32::ResourceLanguageOrder()) {
        for (const win32::ResourceData* r : found) {
            if (r->language == language)
                return r;
        }
    }
    return found.front();
}

const win32::ResourceData* FromHandle(HRSRC resource)
{
    // An HRSRC is the address of the registered entry itself. It stays valid because appending to
    // a deque does not move existing elements.
    return reinterpret_cast<const win32::ResourceData*>(resource);
}

HRSRC ToHandle(const win32::ResourceData* resource)
{
    return reinterpret_cast<HRSRC>(const_cast<win32::ResourceData*>(resource));
}

WORD ReadWord(const BYTE* p)
{
    // Reads a little-endian word.
    return static_cast<WORD>(p[0] | (p[1] << 8));
}

// UTF-16 little-endian units to wchar_t; an unpaired surrogate becomes U+FFFD.
std::wstring DecodeUtf16(const BYTE* units, std::size_t count)
{
    std::wstring text;
    text.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const WORD unit = ReadWord(units + 2 * i);
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < count) {
            const WORD low = ReadWord(units + 2 * (i + 1));
            if (low >= 0xDC00 && low <= 0xDFFF) {
                text.push_back(static_cast<wchar_t>(0x10000 + ((unit - 0xD800) << 10) +
                                                    (low - 0xDC00)));
                ++i;
                continue;
            }
        }
        // Unlike a pair, a lone surrogate, high or low, becomes U+FFFD.
        const bool lone = unit >= 0xD800 && unit <= 0xDFFF;
        text.push_back(lone ? L'\uFFFD' : static_cast<wchar_t>(unit));
    }
    return text;
}

// Entry `index` (0 to 15) of a string block: 16 counted UTF-16 strings.
// False when the block ends before it.
bool ReadBlockString(const win32::ResourceData& block, unsigned index, std::wstring& text)
{
    // Each entry is a WORD count followed by that many UTF-16 units, and entries before `index`
    // are skipped. With lengths 0 and 3, entry 2's count sits at offset 2 + 2 + 6 = 10. Any read
    // past block.size gives false.
    std::size_t offset = 0;
    for (unsigned i = 0;; ++i) {
        if (offset + 2 > block.size)
            return false;
        const std::size_t length = ReadWord(block.bytes + offset);
        offset += 2;
        if (offset + 2 * length > block.size)
            return false;
        if (i == index) {
            text = DecodeUtf16(block.bytes + offset, length);
            return true;
        }
        offset += 2 * length;
    }
}

// Strings handed out by pointer (bufferMax 0) stay here for the process.
std::mutex stringCacheLock;
std::map<std::pair<const win32::ResourceData*, unsigned>, std::wstring> stringCache;

const std::wstring& CachedString(const win32::ResourceData* block, unsigned index,
                                 std::wstring text)
{
    std::lock_guard<std::mutex> guard(stringCacheLock);
    // try_emplace keeps the first text stored for a block and index and drops later ones. A
    // pointer handed out earlier therefore keeps pointing at the same string; the mutex serialises
    // concurrent LoadStringW calls.
    return stringCache.try_emplace({block, index}, std::move(text)).first->second;
}

} // namespace

namespace win32 {

void RegisterProgramResources(const ResourceData* resources, std::size_t count)
{
    // Each new entry overwrites one with the same type, name and language, where text names
    // compare without regard to case and a text never equals an ordinal. Otherwise it is appended.
    // Overwriting in place keeps earlier handles to that slot valid, now showing the new data.
    std::deque<ResourceData>& all = Registry();
    for (std::size_t i = 0; i < count; ++i) {
        const ResourceData& added = resources[i];
        bool replaced = false;
        for (ResourceData& existing : all) {
            const bool sameType = (existing.typeName == nullptr) == (added.typeName == nullptr) &&
                                  (added.typeName ? _wcsicmp(existing.typeName, added.typeName) == 0
                                                  : existing.typeId == added.typeId);
            const bool sameName = (existing.name == nullptr) == (added.name == nullptr) &&
                                  (added.name ? _wcsicmp(existing.name, added.name) == 0
                                              : existing.nameId == added.nameId);
            if (sameType && sameName && existing.language == added.language) {
                existing = added;
                replaced = true;
                break;
            }
        }
        if (!replaced)
            all.push_back(added);
    }
}

} // namespace win32

HMODULE GetModuleHandleW(LPCWSTR moduleName)
{
    // Only null, meaning the program itself, is known; any name fails.
    if (moduleName != nullptr) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    return ProgramModule();
}

HRSRC FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type)
{
    // FindResourceW takes the name before the type, whereas FindAllLanguages takes the type first.
    return ToHandle(ChooseLanguage(FindAllLanguages(module, type, name)));
}

HRSRC FindResourceExW(HMODULE module, LPCWSTR type, LPCWSTR name, WORD language)
{
    const std::vector<const win32::ResourceData*> found = FindAllLanguages(module, type, name);
    // The neutral language asks for the same order as a lookup without a language.
    if (language == MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL))
        return ToHandle(ChooseLanguage(found));
    for (const win32::ResourceData* r : found) {
        if (r->language == language)
            return ToHandle(r);
    }
    // The language error is set only when the type and name exist. Otherwise the error from
    // FindAllLanguages stands.
    if (!found.empty())
        SetLastError(ERROR_RESOURCE_LANG_NOT_FOUND);
    return nullptr;
}

DWORD SizeofResource(HMODULE, HRSRC resource)
{
    if (resource == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    // The module argument is ignored; the handle alone identifies the entry.
    return FromHandle(resource)->size;
}

HGLOBAL LoadResource(HMODULE, HRSRC resource)
{
    if (resource == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // Returns the registered bytes directly, so LockResource passes the pointer through and
    // FreeResource has nothing to release.
    return const_cast<BYTE*>(FromHandle(resource)->bytes);
}

LPVOID LockResource(HGLOBAL data)
{
    return data;
}

BOOL FreeResource(HGLOBAL)
{
    return FALSE;
}

int LoadStringW(HINSTANCE instance, UINT id, LPWSTR buffer, int bufferMax)
{
    if (buffer == nullptr || bufferMax < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // The buffer is emptied early, so every later failure leaves an empty string.
    if (bufferMax > 0)
        buffer[0] = L'\0';
    if (id > 0xFFFF) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return 0;
    }

    // Strings are kept 16 to an RT_STRING block: id 35 is in block (35 >> 4) + 1 = 3, entry 35 &
    // 15 = 3.
    const WORD blockId = static_cast<WORD>((id >> 4) + 1);
    const win32::ResourceData* block =
        FromHandle(FindResourceW(instance, MAKEINTRESOURCEW(blockId), RT_STRING));
    std::wstring text;
    // FindResourceW has already set the last error.
    if (block == nullptr)
        return 0;
    // An empty entry counts as a missing string.
    if (!ReadBlockString(*block, id & 15, text) || text.empty()) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return 0;
    }

    // With bufferMax 0, `buffer` is taken as the place for a pointer. The cached string's address
    // is written there and its length returned; the string stays for the whole process.
    if (bufferMax == 0) {
        const std::wstring& kept = CachedString(block, id & 15, std::move(text));
        *reinterpret_cast<LPCWSTR*>(buffer) = kept.c_str();
        return static_cast<int>(kept.size());
    }
    // At most bufferMax - 1 characters are copied before the NUL: bufferMax 4 and "Hello" give
    // "Hel" and return 3.
    const std::size_t copied = std::min(text.size(), static_cast<std::size_t>(bufferMax - 1));
    std::memcpy(buffer, text.data(), copied * sizeof(wchar_t));
    buffer[copied] = L'\0';
    return static_cast<int>(copied);
}
