// Reading a string value of the registry with the checks of a string read.
#pragma once

#include "platform/afx/afx.h"

// The value `valueName` (null: the key's default value) of an open key,
// read into a buffer of `bufferBytes` (UTF-16 bytes, 2 per character,
// the terminating NUL included). ERROR_SUCCESS and the text up to its first
// NUL; a value of 0 bytes is the empty text. A value of another type than
// REG_SZ or REG_EXPAND_SZ, an odd byte count, or a text without its final
// NUL: ERROR_INVALID_DATA. A value too long for the buffer: ERROR_MORE_DATA;
// any other failure: the registry's status. `text` is empty on failure.
// *valueType, when given, receives REG_SZ or REG_EXPAND_SZ on success.
LSTATUS QueryStringValue(HKEY key, LPCWSTR valueName, DWORD bufferBytes, CString& text,
                         DWORD* valueType = nullptr);
