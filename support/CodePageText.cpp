// Text converted between CStrings and the bytes of a code page.
#include "support/CodePageText.h"

#include <cstring>

std::string ToCodePage(const CString& text, UINT codePage)
{
    std::string bytes;
    if (text.IsEmpty())
        return bytes;
    const int size = WideCharToMultiByte(codePage,          // the target code page
                                         0,                 // no flags
                                         text,
                                         text.GetLength(),  // the whole text, no NUL
                                         nullptr, 0,        // size query
                                         nullptr, nullptr); // the default character
    if (size > 0) {
        bytes.resize(static_cast<std::size_t>(size));
        WideCharToMultiByte(codePage, 0, text, text.GetLength(), bytes.data(), size, nullptr,
                            nullptr);
    }
    return bytes;
}

bool FitsCodePage(const CString& text, UINT codePage)
{
    if (text.IsEmpty())
        return true;
    BOOL usedDefault = FALSE;
    const int size = WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, text, text.GetLength(),
                                         nullptr, 0, nullptr, &usedDefault);
    return size > 0 && !usedDefault;
}

CString FromCodePage(const char* bytes, UINT codePage)
{
    CString text;
    if (bytes == nullptr || *bytes == '\0')
        return text;
    const int byteCount = static_cast<int>(std::strlen(bytes));
    const int length = MultiByteToWideChar(codePage, 0, bytes, byteCount, nullptr, 0);
    const int written =
        MultiByteToWideChar(codePage, 0, bytes, byteCount, text.GetBuffer(length), length);
    text.ReleaseBuffer(written);
    return text;
}
