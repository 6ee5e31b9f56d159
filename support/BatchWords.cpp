// Words of the batch files, written so that the interpreter reads them back.
#include "support/BatchWords.h"

#include <cwchar>

namespace {

bool HoldsAny(const CString& text, const wchar_t* characters)
{
    return std::wcspbrk(text, characters) != nullptr;
}

} // namespace

CString BatchWord(const CString& text)
{
    CString word;
    for (int i = 0; i < text.GetLength(); ++i) {
        if (std::wcschr(L"^&<>|\"", text[i]) != nullptr)
            word += L'^';
        word += text[i];
    }
    return word;
}

CString BatchName(const CString& name)
{
    bool quote = HoldsAny(name, L" \t,;=()") || (!name.IsEmpty() && name[0] == L'@');
    if (quote && !HoldsAny(name, L"\""))
        return L"\"" + name + L"\"";
    return BatchWord(name);
}
