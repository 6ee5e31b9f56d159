// The tokens of a preprocessed resource script.
#include "tools/rc/Lexer.h"

#include "platform/win32/Utf8.h"
#include "tools/rc/Resource.h"

#include <cctype>

namespace rc {

namespace {

[[noreturn]] void Fail(const SourceLine& line, const std::string& message)
{
    throw ScriptError(line.file.string() + ":" + std::to_string(line.number) + ": " + message);
}

void AppendUtf16(std::u16string& out, char32_t c)
{
    if (c < 0x10000) {
        out.push_back(static_cast<char16_t>(c));
    } else {
        c -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    }
}

// One character of source text at text[i] (advancing i), decoded from
// UTF-8 when the line is, else ASCII only.
char32_t NextChar(const SourceLine& line, std::size_t& i)
{
    const std::string_view text = line.text;
    if (static_cast<unsigned char>(text[i]) >= 0x80 && !line.utf8)
        Fail(line, "non-ASCII text needs #pragma code_page(65001)");
    char32_t c = 0;
    bool valid = true;
    i += win32::detail::DecodeUtf8(text.substr(i), c, valid);
    if (!valid)
        Fail(line, "invalid UTF-8");
    return c;
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// A string literal starting at the opening quote text[i]; i ends after it.
std::u16string ReadString(const SourceLine& line, std::size_t& i)
{
    const std::string& text = line.text;
    std::u16string out;
    ++i; // opening quote
    for (;;) {
        if (i >= text.size())
            Fail(line, "unterminated string");
        const char c = text[i];
        if (c == '"') {
            if (i + 1 < text.size() && text[i + 1] == '"') { // "" is one quote
                out.push_back(u'"');
                i += 2;
                continue;
            }
            ++i;
            return out;
        }
        if (c != '\\') {
            AppendUtf16(out, NextChar(line, i));
            continue;
        }
        if (++i >= text.size())
            Fail(line, "unterminated string");
        const char e = text[i++];
        switch (e) {
        case 'n': out.push_back(u'\n'); break;
        case 'r': out.push_back(u'\r'); break;
        case 't': out.push_back(u'\t'); break;
        case 'a': out.push_back(u'\a'); break;
        case '\\': out.push_back(u'\\'); break;
        case '"': out.push_back(u'"'); break;
        case 'x': {
            unsigned value = 0;
            int digits = 0;
            while (digits < 4 && i < text.size() && HexValue(text[i]) >= 0) {
                value = value * 16 + static_cast<unsigned>(HexValue(text[i++]));
                ++digits;
            }
            if (digits == 0)
                Fail(line, "\\x without digits");
            out.push_back(static_cast<char16_t>(value));
            break;
        }
        default:
            if (e >= '0' && e <= '7') {
                unsigned value = static_cast<unsigned>(e - '0');
                for (int digits = 1; digits < 3 && i < text.size() && text[i] >= '0' && text[i] <= '7';
                     ++digits)
                    value = value * 8 + static_cast<unsigned>(text[i++] - '0');
                out.push_back(static_cast<char16_t>(value));
                break;
            }
            Fail(line, std::string("unknown escape \\") + e);
        }
    }
}

} // namespace

std::vector<Token> Tokenize(const std::vector<SourceLine>& lines)
{
    std::vector<Token> tokens;
    for (const SourceLine& line : lines) {
        const std::string& text = line.text;
        std::size_t i = 0;
        while (i < text.size()) {
            const unsigned char c = static_cast<unsigned char>(text[i]);
            if (std::isspace(c)) {
                ++i;
                continue;
            }
            Token token;
            token.line = &line;
            if (c == '"' || (c == 'L' && i + 1 < text.size() && text[i + 1] == '"')) {
                if (c == 'L')
                    ++i;
                token.kind = TokenKind::String;
                token.string = ReadString(line, i);
            } else if (std::isalpha(c) || c == '_') {
                const std::size_t start = i;
                while (i < text.size() && (std::isalnum(static_cast<unsigned char>(text[i])) ||
                                           text[i] == '_'))
                    ++i;
                token.kind = TokenKind::Identifier;
                token.text = text.substr(start, i - start);
            } else if (std::isdigit(c)) {
                const std::size_t start = i;
                while (i < text.size() && std::isalnum(static_cast<unsigned char>(text[i])))
                    ++i;
                std::string digits = text.substr(start, i - start);
                while (!digits.empty() && (digits.back() == 'L' || digits.back() == 'l' ||
                                           digits.back() == 'U' || digits.back() == 'u')) {
                    if (digits.back() == 'L' || digits.back() == 'l')
                        token.isLong = true;
                    digits.pop_back();
                }
                const bool hex = digits.size() > 2 && (digits[1] == 'x' || digits[1] == 'X');
                std::size_t used = 0;
                try {
                    token.number = std::stoll(hex ? digits.substr(2) : digits, &used, hex ? 16 : 10);
                } catch (const std::exception&) {
                    Fail(line, "bad number " + digits);
                }
                if (used != (hex ? digits.size() - 2 : digits.size()))
                    Fail(line, "bad number " + digits);
                token.kind = TokenKind::Number;
                token.text = digits;
            } else if (std::string(",|()+-~&{}").find(static_cast<char>(c)) != std::string::npos) {
                token.kind = TokenKind::Punctuation;
                token.text = std::string(1, static_cast<char>(c));
                ++i;
            } else {
                Fail(line, std::string("unexpected character '") + static_cast<char>(c) + "'");
            }
            tokens.push_back(std::move(token));
        }
    }
    Token end;
    end.line = lines.empty() ? nullptr : &lines.back();
    tokens.push_back(end);
    return tokens;
}

std::string Where(const Token& token)
{
    if (token.line == nullptr)
        return "(end): ";
    return token.line->file.string() + ":" + std::to_string(token.line->number) + ": ";
}

} // namespace rc
