// The framework's wide string.
#include "platform/afx/CString.h"

#include "platform/afx/ResourceModule.h"
#include "platform/win32/CodePages.h"

#include <algorithm>
#include <cwchar>

namespace {

std::wstring FromAnsi(const char* text)
{
    return text ? win32::detail::MultiByteToWide(CP_THREAD_ACP, text) : std::wstring();
}

bool IsTrimSpace(wchar_t c)
{
    return c == L' ' || c == L'\t' || c == L'\n' || c == L'\v' || c == L'\f' || c == L'\r';
}

} // namespace

CString::CString(const wchar_t* text)
{
    if (text)
        m_text = text;
}

CString::CString(const wchar_t* text, int length)
{
    if (text && length > 0)
        m_text.assign(text, static_cast<std::size_t>(length));
}

CString::CString(wchar_t ch, int repeat)
{
    if (repeat > 0)
        m_text.assign(static_cast<std::size_t>(repeat), ch);
}

CString::CString(const char* text) : m_text(FromAnsi(text)) {}

CString::CString(const std::wstring& text) : m_text(text) {}

CString& CString::operator=(const wchar_t* text)
{
    if (text)
        m_text = text;
    else
        m_text.clear();
    return *this;
}

CString& CString::operator=(wchar_t ch)
{
    m_text.assign(1, ch);
    return *this;
}

CString& CString::operator=(const char* text)
{
    m_text = FromAnsi(text);
    return *this;
}

wchar_t CString::GetAt(int index) const
{
    if (index < 0 || index >= GetLength())
        return 0;
    return m_text[static_cast<std::size_t>(index)];
}

void CString::SetAt(int index, wchar_t ch)
{
    if (index >= 0 && index < GetLength())
        m_text[static_cast<std::size_t>(index)] = ch;
}

CString& CString::operator+=(const CString& text)
{
    m_text += text.m_text;
    return *this;
}

CString& CString::operator+=(const wchar_t* text)
{
    if (text)
        m_text += text;
    return *this;
}

CString& CString::operator+=(wchar_t ch)
{
    m_text += ch;
    return *this;
}

void CString::Append(const wchar_t* text, int length)
{
    if (text && length > 0)
        m_text.append(text, static_cast<std::size_t>(length));
}

int CString::Compare(const wchar_t* text) const
{
    int result = std::wcscmp(m_text.c_str(), text ? text : L"");
    return result < 0 ? -1 : (result > 0 ? 1 : 0);
}

int CString::CompareNoCase(const wchar_t* text) const
{
    return _wcsicmp(m_text.c_str(), text ? text : L"");
}

int CString::Find(wchar_t ch, int start) const
{
    if (start < 0 || start >= GetLength())
        return -1;
    std::size_t found = m_text.find(ch, static_cast<std::size_t>(start));
    return found == std::wstring::npos ? -1 : static_cast<int>(found);
}

int CString::Find(const wchar_t* sub, int start) const
{
    if (!sub || start < 0 || start > GetLength())
        return -1;
    std::size_t found = m_text.find(sub, static_cast<std::size_t>(start));
    return found == std::wstring::npos ? -1 : static_cast<int>(found);
}

int CString::ReverseFind(wchar_t ch) const
{
    std::size_t found = m_text.rfind(ch);
    return found == std::wstring::npos ? -1 : static_cast<int>(found);
}

int CString::FindOneOf(const wchar_t* chars) const
{
    if (!chars)
        return -1;
    std::size_t found = m_text.find_first_of(chars);
    return found == std::wstring::npos ? -1 : static_cast<int>(found);
}

CString CString::Left(int count) const
{
    count = std::clamp(count, 0, GetLength());
    return CString(m_text.substr(0, static_cast<std::size_t>(count)));
}

CString CString::Mid(int first) const
{
    return Mid(first, GetLength());
}

CString CString::Mid(int first, int count) const
{
    first = std::max(first, 0);
    count = std::max(count, 0);
    if (first >= GetLength())
        return CString();
    count = std::min(count, GetLength() - first);
    return CString(m_text.substr(static_cast<std::size_t>(first), static_cast<std::size_t>(count)));
}

CString CString::Right(int count) const
{
    count = std::clamp(count, 0, GetLength());
    return CString(m_text.substr(m_text.size() - static_cast<std::size_t>(count)));
}

int CString::Replace(const wchar_t* oldText, const wchar_t* newText)
{
    if (!oldText || !*oldText)
        return 0;
    std::wstring_view oldView(oldText);
    std::wstring_view newView(newText ? newText : L"");
    std::wstring result;
    int replaced = 0;
    std::size_t position = 0;
    for (;;) {
        std::size_t found = m_text.find(oldView, position);
        if (found == std::wstring::npos)
            break;
        result.append(m_text, position, found - position);
        result.append(newView);
        position = found + oldView.size();
        ++replaced;
    }
    if (replaced) {
        result.append(m_text, position, std::wstring::npos);
        m_text = std::move(result);
    }
    return replaced;
}

int CString::Replace(wchar_t oldChar, wchar_t newChar)
{
    int replaced = 0;
    for (wchar_t& c : m_text) {
        if (c == oldChar) {
            c = newChar;
            ++replaced;
        }
    }
    return replaced;
}

int CString::Remove(wchar_t ch)
{
    std::size_t before = m_text.size();
    std::erase(m_text, ch);
    return static_cast<int>(before - m_text.size());
}

int CString::Insert(int index, const wchar_t* text)
{
    index = std::clamp(index, 0, GetLength());
    if (text)
        m_text.insert(static_cast<std::size_t>(index), text);
    return GetLength();
}

int CString::Insert(int index, wchar_t ch)
{
    index = std::clamp(index, 0, GetLength());
    m_text.insert(static_cast<std::size_t>(index), 1, ch);
    return GetLength();
}

int CString::Delete(int index, int count)
{
    index = std::max(index, 0);
    if (count > 0 && index < GetLength()) {
        count = std::min(count, GetLength() - index);
        m_text.erase(static_cast<std::size_t>(index), static_cast<std::size_t>(count));
    }
    return GetLength();
}

CString& CString::MakeUpper()
{
    for (wchar_t& c : m_text)
        c = CharUpperChar(c);
    return *this;
}

CString& CString::MakeLower()
{
    for (wchar_t& c : m_text)
        c = CharLowerChar(c);
    return *this;
}

CString& CString::Trim()
{
    return TrimRight().TrimLeft();
}

CString& CString::TrimLeft()
{
    std::size_t first = 0;
    while (first < m_text.size() && IsTrimSpace(m_text[first]))
        ++first;
    m_text.erase(0, first);
    return *this;
}

CString& CString::TrimRight()
{
    while (!m_text.empty() && IsTrimSpace(m_text.back()))
        m_text.pop_back();
    return *this;
}

CString& CString::Trim(wchar_t ch)
{
    TrimRight(ch);
    std::size_t first = 0;
    while (first < m_text.size() && m_text[first] == ch)
        ++first;
    m_text.erase(0, first);
    return *this;
}

CString& CString::TrimRight(wchar_t ch)
{
    while (!m_text.empty() && m_text.back() == ch)
        m_text.pop_back();
    return *this;
}

CString CString::Tokenize(const wchar_t* delimiters, int& start) const
{
    if (start < 0)
        return CString();
    if (!delimiters || !*delimiters) {
        if (start < GetLength())
            return Mid(start);
        start = -1;
        return CString();
    }
    std::size_t from = m_text.find_first_not_of(delimiters, static_cast<std::size_t>(start));
    if (start >= GetLength() || from == std::wstring::npos) {
        start = -1;
        return CString();
    }
    std::size_t until = m_text.find_first_of(delimiters, from);
    if (until == std::wstring::npos)
        until = m_text.size();
    start = static_cast<int>(until) + 1;
    return CString(m_text.substr(from, until - from));
}

BOOL CString::LoadString(UINT id)
{
    const wchar_t* text = nullptr;
    const int length = LoadStringW(AfxGetResourceHandle(), id, reinterpret_cast<LPWSTR>(&text), 0);
    if (length <= 0 || text == nullptr) {
        Empty();
        return FALSE;
    }
    m_text.assign(text, static_cast<std::size_t>(length));
    return TRUE;
}

wchar_t* CString::GetBuffer(int minLength)
{
    if (minLength > GetLength())
        m_text.resize(static_cast<std::size_t>(minLength));
    return m_text.data();
}

wchar_t* CString::GetBuffer()
{
    return m_text.data();
}

wchar_t* CString::GetBufferSetLength(int length)
{
    m_text.resize(static_cast<std::size_t>(std::max(length, 0)));
    return m_text.data();
}

void CString::ReleaseBuffer(int newLength)
{
    if (newLength < 0)
        newLength = static_cast<int>(std::wcslen(m_text.c_str()));
    m_text.resize(static_cast<std::size_t>(std::min(newLength, GetLength())));
}

CString operator+(const CString& a, const CString& b)
{
    CString result(a);
    result += b;
    return result;
}

CString operator+(const CString& a, const wchar_t* b)
{
    CString result(a);
    result += b;
    return result;
}

CString operator+(const wchar_t* a, const CString& b)
{
    CString result(a);
    result += b;
    return result;
}

CString operator+(const CString& a, wchar_t b)
{
    CString result(a);
    result += b;
    return result;
}

CString operator+(wchar_t a, const CString& b)
{
    CString result(a);
    result += b;
    return result;
}

bool operator==(const CString& a, const CString& b)
{
    return a.Str() == b.Str();
}

bool operator==(const CString& a, const wchar_t* b)
{
    return a.Compare(b) == 0;
}

bool operator==(const wchar_t* a, const CString& b)
{
    return b.Compare(a) == 0;
}

bool operator!=(const CString& a, const CString& b)
{
    return !(a == b);
}

bool operator!=(const CString& a, const wchar_t* b)
{
    return !(a == b);
}

bool operator!=(const wchar_t* a, const CString& b)
{
    return !(a == b);
}

bool operator<(const CString& a, const CString& b)
{
    return a.Str() < b.Str();
}
