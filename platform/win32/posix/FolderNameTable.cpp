// The names of one host folder by key, and the key of a name.
//
// POSIX calls live only in platform/win32/posix; everything above sees Win32
// names.
#include "platform/win32/posix/FolderNameTable.h"

#include "platform/win32/NameMatch.h"
#include "platform/win32/posix/HostPath.h"

#include <algorithm>
#include <limits>

namespace win32::detail {

// ---------------------------------------------------------------------------
// helpers
// ---------------------------------------------------------------------------
namespace {

// A power of two, as every slot count stays, so that Mask() can turn a hash into a slot with one
// AND; 64 slots take up to 48 names before they double.
constexpr std::size_t kFirstSlotCount = 64;
// The longest name a slot can hold; host names are at most 255 bytes.
constexpr std::size_t kLongestName = std::numeric_limits<std::uint16_t>::max();

// A name of letters, digits and ".-_ ~+,()" only: its key is its ASCII
// upper case, with no mapping of characters that Windows cannot hold.
bool IsPlainAscii(std::string_view name)
{
    // An empty name counts as plain, since all_of holds over no characters.
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               std::string_view(".-_ ~+,()").find(c) != std::string_view::npos;
    });
}

wchar_t AsciiUpper(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<wchar_t>(c - 'a' + 'A') : static_cast<wchar_t>(c);
}

// FNV-1a over the units of a key.
class KeyHash {
public:
    // Each unit is XORed in, then multiplied by the FNV prime, wrapping modulo 2^32.
    void Add(wchar_t unit) { m_value = (m_value ^ static_cast<std::uint32_t>(unit)) * 0x01000193u; }
    std::uint32_t Value() const { return m_value; }

private:
    std::uint32_t m_value = 0x811C9DC5u;
};

std::uint32_t HashOfKey(std::wstring_view key)
{
    KeyHash hash;
    for (wchar_t unit : key)
        hash.Add(unit);
    return hash.Value();
}

// Must give the same value as HashOfKey(NameKey(name)), because Add hashes names while
// NamesWithKey hashes keys; the ASCII path feeds the same upper-case units without building the
// key, so "foo.Txt" and L"FOO.TXT" meet in one slot chain.
std::uint32_t HashOfName(std::string_view name)
{
    if (!IsPlainAscii(name))
        return HashOfKey(NameKey(name));
    KeyHash hash;
    for (char c : name)
        hash.Add(AsciiUpper(c));
    return hash.Value();
}

} // namespace

// ---------------------------------------------------------------------------
// NameKey, HasKey
// ---------------------------------------------------------------------------
std::wstring NameKey(std::string_view hostName)
{
    if (!IsPlainAscii(hostName))
        return UpperName(WindowsNameOfHost(hostName));
    std::wstring key(hostName.size(), L'\0');
    std::transform(hostName.begin(), hostName.end(), key.begin(), AsciiUpper);
    return key;
}

bool HasKey(std::string_view hostName, std::wstring_view key)
{
    if (!IsPlainAscii(hostName))
        return NameKey(hostName) == key;
    // Both ranges are passed, so a key of another length never matches.
    return std::equal(hostName.begin(), hostName.end(), key.begin(), key.end(),
                      [](char c, wchar_t unit) { return AsciiUpper(c) == unit; });
}

// ---------------------------------------------------------------------------
// FolderNameTable
// ---------------------------------------------------------------------------
bool FolderNameTable::Add(std::string_view name)
{
    // Offsets are 32-bit and lengths 16-bit, so larger values could not be stored; an empty name
    // is refused because length 0 marks a free slot.
    if (name.empty() || name.size() > kLongestName ||
        m_pool.size() + name.size() > std::numeric_limits<std::uint32_t>::max())
        return false;
    // At most three quarters full, so that a search soon meets an empty slot.
    if ((m_size + 1) * 4 > m_slots.size() * 3)
        Grow();
    // With 64 slots and 48 names, a 49th gives 196 > 192, so the slots double to 128 before this
    // hash is placed; a table with no slots grows to 64 here.
    const std::uint32_t hash = HashOfName(name);
    std::size_t at = hash & Mask();
    // Linear probing from the home slot; the load bound leaves an empty slot, so the loop ends.
    for (; m_slots[at].length != 0; at = (at + 1) & Mask()) {
        // Names compare by exact bytes, so "a" and "A" are held apart although they share a key; a
        // repeat of a held name succeeds without a second copy.
        if (m_slots[at].hash == hash && NameAt(m_slots[at]) == name)
            return true;
    }
    m_slots[at] = {hash, static_cast<std::uint32_t>(m_pool.size()),
                   static_cast<std::uint16_t>(name.size())};
    m_pool.append(name);
    ++m_size;
    return true;
}

void FolderNameTable::Remove(std::string_view name)
{
    // Also keeps Mask() from being used on a table with no slots.
    if (m_size == 0 || name.empty())
        return;
    const std::uint32_t hash = HashOfName(name);
    std::size_t hole = hash & Mask();
    for (;; hole = (hole + 1) & Mask()) {
        if (m_slots[hole].length == 0)
            return;
        if (m_slots[hole].hash == hash && NameAt(m_slots[hole]) == name)
            break;
    }
    // The bytes stay in the pool until Compact; only their count is recorded.
    m_freed += m_slots[hole].length;
    --m_size;
    // Moves back each following entry that the hole would hide from its
    // search, so that no search stops early.
    for (std::size_t next = (hole + 1) & Mask(); m_slots[next].length != 0;
         next = (next + 1) & Mask()) {
        const std::size_t home = m_slots[next].hash & Mask();
        // Whether the entry's home lies cyclically in (hole, next]. With Mask 63, hole 10 and next
        // 12: home 11 gives 0 < 2 and stays; home 9 gives 62, not below 2, so it moves into slot
        // 10.
        const bool homeAfterHole = ((home - hole - 1) & Mask()) < ((next - hole) & Mask());
        if (!homeAfterHole) {
            m_slots[hole] = m_slots[next];
            hole = next;
        }
    }
    // The last slot vacated by the shifts becomes free.
    m_slots[hole] = {};
    // More than 1024 dead bytes, and more than half the pool dead.
    if (m_freed > kFirstSlotCount * 16 && m_freed * 2 > m_pool.size())
        Compact();
}

std::vector<std::string> FolderNameTable::NamesWithKey(std::wstring_view key) const
{
    std::vector<std::string> names;
    if (m_size == 0)
        return names;
    const std::uint32_t hash = HashOfKey(key);
    // Several host names can share one key, such as "foo" and "FOO", so the whole chain is
    // scanned.
    for (std::size_t at = hash & Mask(); m_slots[at].length != 0; at = (at + 1) & Mask()) {
        if (m_slots[at].hash == hash && HasKey(NameAt(m_slots[at]), key))
            names.emplace_back(NameAt(m_slots[at]));
    }
    std::sort(names.begin(), names.end());
    return names;
}

void FolderNameTable::Trim()
{
    Compact();
    m_pool.shrink_to_fit();
}

std::string_view FolderNameTable::NameAt(const Slot& slot) const
{
    // The view points into m_pool and holds only until the pool changes.
    return std::string_view(m_pool).substr(slot.offset, slot.length);
}

void FolderNameTable::Reserve(std::size_t names)
{
    // For 1000 names: 1024 slots allow 768, so 2048 are taken; the slots only ever grow here.
    std::size_t slots = m_slots.empty() ? kFirstSlotCount : m_slots.size();
    while (names * 4 > slots * 3)
        slots *= 2;
    if (slots > m_slots.size())
        Rehash(slots);
}

void FolderNameTable::Grow()
{
    Rehash(m_slots.empty() ? kFirstSlotCount : m_slots.size() * 2);
}

void FolderNameTable::Rehash(std::size_t slots)
{
    // Slots move by their stored hash, so no name is rehashed and the pool is untouched.
    std::vector<Slot> old = std::move(m_slots);
    m_slots.assign(slots, Slot{});
    for (const Slot& slot : old) {
        if (slot.length == 0)
            continue;
        std::size_t at = slot.hash & Mask();
        while (m_slots[at].length != 0)
            at = (at + 1) & Mask();
        m_slots[at] = slot;
    }
}

void FolderNameTable::Compact()
{
    if (m_freed == 0)
        return;
    std::string pool;
    pool.reserve(m_pool.size() - m_freed);
    // Live names are copied in slot order while NameAt still reads the old pool, and each offset
    // is rewritten to its new place.
    for (Slot& slot : m_slots) {
        if (slot.length == 0)
            continue;
        const std::string_view name = NameAt(slot);
        slot.offset = static_cast<std::uint32_t>(pool.size());
        pool.append(name);
    }
    m_pool = std::move(pool);
    m_freed = 0;
}

} // namespace win32::detail
