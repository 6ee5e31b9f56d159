// Reading a string value of the registry with the checks of a string read.
#include "engine/RegistryText.h"

#include <vector>

LSTATUS QueryStringValue(HKEY key, LPCWSTR valueName, DWORD bufferBytes, CString& text,
                         DWORD* valueType)
{
    text.Empty();
    std::vector<WCHAR> buffer(bufferBytes / 2 + 1, L'\0');
    DWORD type = REG_NONE;
    DWORD size = bufferBytes;
    const LSTATUS status = RegQueryValueExW(key,                                    // the open key
                                            valueName,                              // null: "@"
                                            nullptr,                                // reserved
                                            &type,
                                            reinterpret_cast<LPBYTE>(buffer.data()),
                                            &size);                                 // bytes in, out
    if (status != ERROR_SUCCESS)
        return status;
    if (type != REG_SZ && type != REG_EXPAND_SZ)
        return ERROR_INVALID_DATA;
    if (valueType)
        *valueType = type;
    if (size == 0)
        return ERROR_SUCCESS;
    // "1.0" stored without its NUL, or with an odd byte, is no string.
    if (size % 2 != 0 || buffer[size / 2 - 1] != L'\0')
        return ERROR_INVALID_DATA;
    text = buffer.data();
    return ERROR_SUCCESS;
}
