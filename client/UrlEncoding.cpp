// The URL encoding of the login form's values.
#include "client/UrlEncoding.h"

#include "support/CodePageText.h"

// ---------------------------------------------------------------------------
// helpers
// ---------------------------------------------------------------------------
namespace {

bool IsUnreserved(unsigned char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
           c == '-' || c == '_' || c == '.' || c == '~';
}

} // namespace

// ---------------------------------------------------------------------------
// public functions
// ---------------------------------------------------------------------------
std::string UrlEncodeUtf8(const CString& text)
{
    // The conversion ends at the first NUL.
    const std::string utf8 = ToCodePage(CString(text.GetString()), CP_UTF8);
    std::string out;
    UrlEncodeBytes(out, utf8);
    return out;
}

void UrlEncodeBytes(std::string& out, const std::string& in)
{
    static const char kHexDigits[] = "0123456789ABCDEF";
    out.reserve(out.size() + in.size());
    for (char ch : in) {
        unsigned char byte = static_cast<unsigned char>(ch);
        if (IsUnreserved(byte)) {
            out += ch;
        } else {
            out += '%';
            out += kHexDigits[byte >> 4];
            out += kHexDigits[byte & 0x0F];
        }
    }
}
