// The table of the objects that one kind of handle names (kernel objects,
// GDI objects, device contexts, image lists, windows): one owner for each
// object, and a handle known only while its object is registered, so that
// a handle never given out, or already closed, finds nothing. Every
// operation is thread-safe.
#pragma once

#include <memory>
#include <mutex>
#include <unordered_map>

namespace win32::detail {

template <typename Object>
class ObjectTable {
public:
    // Registers `object` under `handle` (its address, or a number of the
    // table's own).
    void Add(const void* handle, std::unique_ptr<Object> object)
    {
        std::lock_guard lock(m_mutex);
        m_objects.emplace(handle, std::move(object));
    }

    // The object of `handle`; null when the handle is unknown.
    Object* Find(const void* handle) const
    {
        return Locked(handle, [](Object* object) { return object; });
    }

    // Calls `visit` with the object of `handle` (null when the handle is
    // unknown) while the table is locked; returns what it returns.
    template <typename Visit>
    auto Locked(const void* handle, Visit visit) const
    {
        std::lock_guard lock(m_mutex);
        auto found = m_objects.find(handle);
        return visit(found == m_objects.end() ? nullptr : found->second.get());
    }

    // Unregisters and destroys the object of `handle`, outside the lock, so
    // that its destructor may use the table; false when the handle is
    // unknown.
    bool Remove(const void* handle)
    {
        std::unique_ptr<Object> removed;
        {
            std::lock_guard lock(m_mutex);
            auto found = m_objects.find(handle);
            if (found == m_objects.end())
                return false;
            removed = std::move(found->second);
            m_objects.erase(found);
        }
        return true;
    }

private:
    mutable std::mutex m_mutex;
    std::unordered_map<const void*, std::unique_ptr<Object>> m_objects;
};

} // namespace win32::detail
