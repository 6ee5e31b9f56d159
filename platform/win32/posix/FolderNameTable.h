// The names of one host folder, found by their Windows form in upper case.
//
// POSIX calls live only in platform/win32/posix; everything above sees Win32
// names.
//
// The names lie end to end in one block, and an open-addressed index holds
// for each its hash, place and length (12 bytes): a kept folder costs about
// 30 to 45 bytes a name instead of a map node, a key and a list each.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace win32::detail {

// The key a host name is looked up by: its Windows name in upper case.
//     "foo.Txt" => L"FOO.TXT", "a:b" => L"A\uF03AB"
std::wstring NameKey(std::string_view hostName);

// True when `hostName` has the key `key` (no copy for plain ASCII names).
bool HasKey(std::string_view hostName, std::wstring_view key);

class FolderNameTable {
public:
    // Holds `name` from now on; false when it cannot be held (the table is
    // then no longer the folder's whole list).
    bool Add(std::string_view name);
    // Forgets `name`, if held.
    void Remove(std::string_view name);
    // The names held that have the key `key`, in byte order.
    std::vector<std::string> NamesWithKey(std::wstring_view key) const;
    std::size_t Size() const { return m_size; }
    // Makes room for `names` names at once, as the folder's last read counted.
    void Reserve(std::size_t names);
    // Gives back the room that growing left unused.
    void Trim();

private:
    struct Slot {
        std::uint32_t hash = 0;
        std::uint32_t offset = 0;
        std::uint16_t length = 0; // 0: an empty slot
    };

    std::string_view NameAt(const Slot& slot) const;
    std::size_t Mask() const { return m_slots.size() - 1; }
    void Grow();
    void Rehash(std::size_t slots);
    void Compact();

    std::vector<Slot> m_slots;
    std::string m_pool;
    std::size_t m_size = 0;
    std::size_t m_freed = 0; // bytes of the pool whose names were removed
};

} // namespace win32::detail
