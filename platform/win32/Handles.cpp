// The table of live handles.
#include "platform/win32/Handles.h"

#include "platform/win32/ObjectTable.h"
#include "platform/win32/WinError.h"

namespace win32::detail {

namespace {

ObjectTable<HandleObject>& Table()
{
    static ObjectTable<HandleObject> table;
    return table;
}

} // namespace

HANDLE RegisterHandle(std::unique_ptr<HandleObject> object)
{
    HANDLE handle = object.get();
    Table().Add(handle, std::move(object));
    return handle;
}

HandleObject* LookupHandle(HANDLE handle)
{
    return Table().Find(handle);
}

bool DestroyHandle(HANDLE handle)
{
    return Table().Remove(handle);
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
