// Element texts of parsed XML documents as CStrings.
#include "support/XmlText.h"

#include "support/CodePageText.h"

#include <cstring>

namespace {

// The end of the section that begins at `at` with `open`, or npos when
// none begins there.
std::size_t SectionEnd(const std::string& text, std::size_t at, const char* open,
                       const char* close)
{
    if (text.compare(at, std::strlen(open), open) != 0)
        return std::string::npos;
    const std::size_t end = text.find(close, at + std::strlen(open));
    return end == std::string::npos ? text.size() : end + std::strlen(close);
}

} // namespace

std::string WithoutNulReferences(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    std::size_t copied = 0;
    for (std::size_t at = 0; (at = text.find_first_of("<&", at)) != std::string::npos;) {
        if (text[at] == '<') {
            std::size_t end = SectionEnd(text, at, "<![CDATA[", "]]>");
            if (end == std::string::npos)
                end = SectionEnd(text, at, "<!--", "-->");
            at = end == std::string::npos ? at + 1 : end;
            continue;
        }
        // tinyxml2's own reading of the reference decides.
        char value[10];
        int length = 0;
        const char* begin = text.c_str() + at;
        const char* after = tinyxml2::XMLUtil::GetCharacterRef(begin, value, &length);
        if (after == nullptr || after == begin + 1 || length != 1 || value[0] != '\0') {
            ++at;
            continue;
        }
        out.append(text, copied, at - copied);
        out += '?';
        at += static_cast<std::size_t>(after - begin);
        copied = at;
    }
    out.append(text, copied, std::string::npos);
    return out;
}

CString GetXmlElementText(const tinyxml2::XMLElement* element, bool utf8, CString defaultValue)
{
    if (element == nullptr)
        return defaultValue;
    return FromCodePage(GetXmlElementBytes(element), utf8 ? CP_UTF8 : CP_THREAD_ACP);
}

const char* GetXmlElementBytes(const tinyxml2::XMLElement* element)
{
    if (element == nullptr)
        return nullptr;
    // The first child that is not a comment, when it is text (plain or CDATA).
    const tinyxml2::XMLNode* child = element->FirstChild();
    while (child != nullptr && child->ToComment() != nullptr)
        child = child->NextSibling();
    const tinyxml2::XMLText* text = child != nullptr ? child->ToText() : nullptr;
    return text != nullptr ? text->Value() : nullptr;
}

bool IsXmlDocumentUtf8(const tinyxml2::XMLDocument* document)
{
    const tinyxml2::XMLNode* first = document->FirstChild();
    if (first == nullptr || first->Value() == nullptr)
        return true;
    return std::strstr(first->Value(), "encoding=\"ISO-8859-1\"") == nullptr;
}
