// Words of the batch files, written so that the interpreter reads them back.
#include "support/BatchWords.h"

#include "support/CodePageText.h"
#include "support/CommandLineSwitches.h"

#include <cwchar>

namespace {

bool HoldsAny(const CString& text, const wchar_t* characters)
{
    return std::wcspbrk(text, characters) != nullptr;
}

bool IsControlCharacter(wchar_t c)
{
    return static_cast<unsigned long>(c) < 0x20;
}

} // namespace

CString BatchWord(const CString& text)
{
    CString word;
    for (int i = 0; i < text.GetLength(); ++i) {
        if (IsControlCharacter(text[i]))
            continue;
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

ValueFault CheckBatchText(const CString& text)
{
    for (int i = 0; i < text.GetLength(); ++i) {
        if (IsControlCharacter(text[i]))
            return ValueFault::ControlCharacter;
    }
    if (!FitsCodePage(text, CP_THREAD_ACP))
        return ValueFault::OutsideCodePage;
    return ValueFault::None;
}

ValueFault CheckCommandLineValue(const CString& value)
{
    if (value.IsEmpty())
        return ValueFault::Empty;
    if (const ValueFault fault = CheckBatchText(value); fault != ValueFault::None)
        return fault;
    if (value.Find(L' ') >= 0)
        return ValueFault::Blank;
    if (IsCommandLineSwitch(value))
        return ValueFault::Switch;
    return ValueFault::None;
}
