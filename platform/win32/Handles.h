// Kernel-object handles of the layer (files, listings, tokens, processes).
//
// A HANDLE is the address of a HandleObject registered in one table, so that
// CloseHandle can refuse a handle it never gave out.
#pragma once

#include "platform/win32/WinTypes.h"

#include <memory>

namespace win32::detail {

class HandleObject {
public:
    virtual ~HandleObject() = default;
};

// Registers the object and returns its handle.
HANDLE RegisterHandle(std::unique_ptr<HandleObject> object);

// The object of a live handle when it has the type T; null otherwise.
template <typename T>
T* HandleAs(HANDLE handle);

// Unregisters and destroys the object; false when the handle is unknown.
bool DestroyHandle(HANDLE handle);

HandleObject* LookupHandle(HANDLE handle);

template <typename T>
T* HandleAs(HANDLE handle)
{
    return dynamic_cast<T*>(LookupHandle(handle));
}

} // namespace win32::detail
