// The table of live handles.
#include "platform/win32/Handles.h"

#include "platform/win32/WinError.h"

#include <mutex>
#include <unordered_map>

namespace win32::detail {

namespace {

struct HandleTable {
    std::mutex lock;
    std::unordered_map<HANDLE, std::unique_ptr<HandleObject>> objects;
};

HandleTable& Table()
{
    static HandleTable table;
    return table;
}

} // namespace

HANDLE RegisterHandle(std::unique_ptr<HandleObject> object)
{
    HandleTable& table = Table();
    HANDLE handle = object.get();
    std::lock_guard<std::mutex> guard(table.lock);
    table.objects.emplace(handle, std::move(object));
    return handle;
}

HandleObject* LookupHandle(HANDLE handle)
{
    HandleTable& table = Table();
    std::lock_guard<std::mutex> guard(table.lock);
    auto it = table.objects.find(handle);
    return it == table.objects.end() ? nullptr : it->second.get();
}

bool DestroyHandle(HANDLE handle)
{
    std::unique_ptr<HandleObject> object;
    {
        HandleTable& table = Table();
        std::lock_guard<std::mutex> guard(table.lock);
        auto it = table.objects.find(handle);
        if (it == table.objects.end())
            return false;
        object = std::move(it->second);
        table.objects.erase(it);
    }
    return true; // the object is destroyed here, outside the lock
}

} // namespace win32::detail

BOOL CloseHandle(HANDLE handle)
{
    // The current process's pseudo-handle ((HANDLE)-1, also
    // INVALID_HANDLE_VALUE) needs no closing; closing it succeeds.
    if (handle == INVALID_HANDLE_VALUE)
        return TRUE;
    if (!win32::detail::DestroyHandle(handle)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}
