// Compiles the statements of a resource script into resources.
#include "tools/rc/ResourceScript.h"

#include "platform/win32/Utf8.h"
#include "tools/rc/BinaryFormats.h"
#include "tools/rc/Lexer.h"
#include "tools/rc/Preprocessor.h"
#include "tools/rc/Symbols.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <tuple>

namespace rc {

namespace {

constexpr std::uint32_t WS_CHILD = 0x40000000;
constexpr std::uint32_t WS_VISIBLE = 0x10000000;
constexpr std::uint32_t WS_BORDER = 0x00800000;
constexpr std::uint32_t WS_CAPTION = 0x00C00000;
constexpr std::uint32_t WS_POPUP = 0x80000000;
constexpr std::uint32_t WS_SYSMENU = 0x00080000;
constexpr std::uint32_t WS_GROUP = 0x00020000;
constexpr std::uint32_t WS_TABSTOP = 0x00010000;
constexpr std::uint32_t SS_LEFT = 0x0000;
constexpr std::uint32_t SS_CENTER = 0x0001;
constexpr std::uint32_t SS_RIGHT = 0x0002;
constexpr std::uint32_t ES_LEFT = 0x0000;
constexpr std::uint32_t BS_PUSHBUTTON = 0x0000;
constexpr std::uint32_t BS_DEFPUSHBUTTON = 0x0001;
constexpr std::uint16_t kButtonClass = 0x0080;
constexpr std::uint16_t kEditClass = 0x0081;
constexpr std::uint16_t kStaticClass = 0x0082;
constexpr std::uint16_t kDefaultLanguage = 0x0409; // as rc's default

// Keywords of resource types this compiler does not build.
const std::set<std::string> kUnsupportedTypes = {
    "ACCELERATORS", "BITMAP", "CURSOR", "DIALOG", "DLGINIT", "FONT", "HTML", "MENU",
    "MENUEX", "MESSAGETABLE", "RCDATA", "TEXTINCLUDE", "TOOLBAR"};

// Memory options that older scripts put after the type; they mean nothing
// to Win32 and are skipped.
const std::set<std::string> kMemoryOptions = {"DISCARDABLE", "FIXED",     "IMPURE",
                                             "LOADONCALL",  "MOVEABLE",  "NONSHARED",
                                             "PRELOAD",     "PURE",      "SHARED"};

std::string ToUpper(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// A surrogate pair is one character; a lone surrogate becomes U+FFFD.
std::string ToUtf8(const std::u16string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF)
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        win32::detail::AppendUtf8(out, c);
    }
    return out;
}

// A position in a token list.
class Cursor {
public:
    explicit Cursor(std::vector<Token> list) : m_tokens(std::move(list)) {}

    const Token& Peek(std::size_t ahead = 0) const
    {
        return m_tokens[std::min(m_position + ahead, m_tokens.size() - 1)];
    }
    const Token& Next()
    {
        const Token& token = Peek();
        if (m_position < m_tokens.size() - 1)
            ++m_position;
        return token;
    }
    bool AtEnd() const { return Peek().kind == TokenKind::End; }

    bool IsWord(const char* word, std::size_t ahead = 0) const
    {
        return Peek(ahead).kind == TokenKind::Identifier && Peek(ahead).text == word;
    }
    bool IsPunctuation(char c) const
    {
        return Peek().kind == TokenKind::Punctuation && Peek().text[0] == c;
    }
    bool AcceptWord(const char* word)
    {
        if (!IsWord(word))
            return false;
        Next();
        return true;
    }
    bool AcceptPunctuation(char c)
    {
        if (!IsPunctuation(c))
            return false;
        Next();
        return true;
    }
    void ExpectPunctuation(char c)
    {
        if (!AcceptPunctuation(c))
            Fail(std::string("'") + c + "' expected");
    }
    void ExpectComma() { ExpectPunctuation(','); }

    bool IsBegin() const { return IsWord("BEGIN") || IsPunctuation('{'); }
    bool IsEnd() const { return IsWord("END") || IsPunctuation('}'); }
    void ExpectBegin()
    {
        if (!IsBegin())
            Fail("BEGIN expected");
        Next();
    }

    std::u16string ExpectString()
    {
        if (Peek().kind != TokenKind::String)
            Fail("a quoted text expected");
        return Next().string;
    }

    [[noreturn]] void Fail(const std::string& message) const
    {
        const Token& token = Peek();
        std::string seen = token.kind == TokenKind::End ? "the end" : "'" + token.text + "'";
        if (token.kind == TokenKind::String)
            seen = "a quoted text";
        throw ScriptError(Where(token) + message + ", found " + seen);
    }

private:
    std::vector<Token> m_tokens;
    std::size_t m_position = 0;
};

// Integer expressions: numbers, names, unary - ~ NOT, binary | & + -.
class Expressions {
public:
    explicit Expressions(const Symbols& symbols) : m_symbols(symbols) {}

    long long Expression(Cursor& in, int depth = 0)
    {
        long long value = Term(in, depth);
        for (;;) {
            if (in.AcceptPunctuation('|'))
                value |= Term(in, depth);
            else if (in.AcceptPunctuation('&'))
                value &= Term(in, depth);
            else
                return value;
        }
    }

    // A style: `base` with each "| item" added and each "| NOT item" removed.
    std::uint32_t Style(Cursor& in, std::uint32_t base)
    {
        long long value = base;
        do {
            if (in.AcceptWord("NOT"))
                value &= ~Unary(in, 0);
            else
                value |= Term(in, 0);
        } while (in.AcceptPunctuation('|'));
        return static_cast<std::uint32_t>(value);
    }

    bool IsDefined(const std::string& name) const { return m_symbols.Find(name).has_value(); }

    long long Name(const std::string& name, const Token& where, int depth)
    {
        const auto text = m_symbols.Find(name);
        if (!text)
            throw ScriptError(Where(where) + "unknown name " + name);
        if (depth > 32)
            throw ScriptError(Where(where) + "definition of " + name + " nests too deeply");
        std::vector<SourceLine> line{{where.line ? where.line->file : "", where.line ? where.line->number : 0,
                                      *text, false}};
        Cursor inner(Tokenize(line));
        const long long value = Expression(inner, depth + 1);
        if (!inner.AtEnd())
            throw ScriptError(Where(where) + "definition of " + name + " is not a number");
        return value;
    }

private:
    long long Term(Cursor& in, int depth)
    {
        long long value = Unary(in, depth);
        for (;;) {
            if (in.AcceptPunctuation('+'))
                value += Unary(in, depth);
            else if (in.AcceptPunctuation('-'))
                value -= Unary(in, depth);
            else
                return value;
        }
    }

    long long Unary(Cursor& in, int depth)
    {
        if (in.AcceptPunctuation('-'))
            return -Unary(in, depth);
        if (in.AcceptPunctuation('~') || in.AcceptWord("NOT"))
            return ~Unary(in, depth);
        if (in.AcceptPunctuation('(')) {
            const long long value = Expression(in, depth);
            in.ExpectPunctuation(')');
            return value;
        }
        const Token& token = in.Peek();
        if (token.kind == TokenKind::Number)
            return in.Next().number;
        if (token.kind == TokenKind::Identifier) {
            in.Next();
            return Name(token.text, token, depth);
        }
        in.Fail("a number expected");
    }

    const Symbols& m_symbols;
};

class ScriptCompiler {
public:
    ScriptCompiler(std::vector<Token> tokens, const Symbols& symbols)
        : m_in(std::move(tokens)), m_expressions(symbols)
    {
    }

    std::vector<Resource> Compile()
    {
        while (!m_in.AtEnd()) {
            if (m_in.AcceptWord("LANGUAGE"))
                m_language = ReadLanguage();
            else if (m_in.AcceptWord("STRINGTABLE"))
                StringTable();
            else
                NamedResource();
        }
        for (const auto& [lang, strings] : m_stringTables) {
            std::set<std::uint16_t> blocks;
            for (const auto& entry : strings)
                blocks.insert(static_cast<std::uint16_t>(entry.first / 16 + 1));
            for (std::uint16_t block : blocks)
                Add(ResourceId::Ordinal(kTypeString), ResourceId::Ordinal(block), lang,
                    BuildStringBlock(strings, block), m_in.Peek());
        }
        std::vector<Resource> out;
        for (auto& [key, bytes] : m_resources)
            out.push_back({std::get<0>(key), std::get<1>(key), std::get<2>(key), std::move(bytes)});
        return out;
    }

private:
    long long Number() { return m_expressions.Expression(m_in); }

    std::int16_t Coordinate()
    {
        const long long value = Number();
        if (value < -32768 || value > 32767)
            m_in.Fail("coordinate out of range");
        return static_cast<std::int16_t>(value);
    }

    std::uint16_t ReadLanguage()
    {
        const long long primary = Number();
        m_in.ExpectComma();
        const long long sub = Number();
        return static_cast<std::uint16_t>((sub << 10) | primary);
    }

    // A resource name or type: a number, a #defined name (its value), or
    // any other name or quoted text (kept in upper case).
    ResourceId ReadId()
    {
        const Token& token = m_in.Peek();
        if (token.kind == TokenKind::String)
            return ResourceId::Named(ToUpper(ToUtf8(m_in.Next().string)));
        if (token.kind == TokenKind::Identifier && !m_expressions.IsDefined(token.text))
            return ResourceId::Named(ToUpper(m_in.Next().text));
        const long long value = Number();
        if (value < 0 || value > 0xFFFF)
            m_in.Fail("resource id out of range");
        return ResourceId::Ordinal(static_cast<std::uint16_t>(value));
    }

    void SkipMemoryOptions()
    {
        while (m_in.Peek().kind == TokenKind::Identifier && kMemoryOptions.count(m_in.Peek().text))
            m_in.Next();
    }

    // The options between a resource's header and its BEGIN.
    std::uint16_t ResourceLanguage()
    {
        std::uint16_t local = m_language;
        for (;;) {
            SkipMemoryOptions();
            if (m_in.AcceptWord("LANGUAGE"))
                local = ReadLanguage();
            else if (m_in.AcceptWord("CHARACTERISTICS") || m_in.AcceptWord("VERSION"))
                Number();
            else
                return local;
        }
    }

    void Add(ResourceId type, ResourceId name, std::uint16_t lang, Bytes bytes, const Token& where)
    {
        auto key = std::make_tuple(std::move(type), std::move(name), lang);
        if (!m_resources.emplace(std::move(key), std::move(bytes)).second)
            throw ScriptError(Where(where) + "resource defined twice");
    }

    Bytes ReadNamedFile(const Token& where)
    {
        const std::u16string name = m_in.ExpectString();
        const std::filesystem::path file = where.line->file.parent_path() / ToUtf8(name);
        std::ifstream stream(file, std::ios::binary);
        if (!stream)
            throw ScriptError(Where(where) + "cannot read " + file.string());
        return Bytes((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    }

    void StringTable()
    {
        const std::uint16_t lang = ResourceLanguage();
        m_in.ExpectBegin();
        auto& table = m_stringTables[lang];
        while (!m_in.IsEnd()) {
            const Token& where = m_in.Peek();
            const long long id = Number();
            if (id < 0 || id > 0xFFFF)
                m_in.Fail("string id out of range");
            m_in.AcceptPunctuation(',');
            if (!table.emplace(static_cast<std::uint16_t>(id), m_in.ExpectString()).second)
                throw ScriptError(Where(where) + "string " + std::to_string(id) + " defined twice");
        }
        m_in.Next();
    }

    void NamedResource()
    {
        const Token& where = m_in.Peek();
        ResourceId name = ReadId();
        const Token& typeToken = m_in.Peek();
        if (typeToken.kind == TokenKind::Identifier) {
            if (m_in.AcceptWord("ICON"))
                return Icon(name, where);
            if (m_in.AcceptWord("DIALOGEX"))
                return DialogEx(name, where);
            if (m_in.AcceptWord("VERSIONINFO"))
                return VersionInfo(name, where);
            if (kUnsupportedTypes.count(typeToken.text))
                m_in.Fail("resource type not supported");
        } else if (typeToken.kind != TokenKind::Number) {
            m_in.Fail("a resource type expected");
        }
        ResourceId type = ReadId();
        const std::uint16_t lang = ResourceLanguage();
        Add(std::move(type), std::move(name), lang, ReadNamedFile(where), where);
    }

    void Icon(const ResourceId& name, const Token& where)
    {
        const std::uint16_t lang = ResourceLanguage();
        const std::vector<IconImage> images = ReadIconFile(ReadNamedFile(where), Where(where));
        const std::uint16_t firstId = m_nextIconId;
        for (const IconImage& image : images)
            Add(ResourceId::Ordinal(kTypeIcon), ResourceId::Ordinal(m_nextIconId++), lang, image.bytes,
                where);
        Add(ResourceId::Ordinal(kTypeGroupIcon), name, lang, BuildIconGroup(images, firstId), where);
    }

    void DialogEx(const ResourceId& name, const Token& where)
    {
        Dialog dialog;
        ReadRectangle(dialog);
        if (m_in.AcceptPunctuation(','))
            dialog.helpId = static_cast<std::uint32_t>(Number());

        dialog.style = WS_POPUP | WS_BORDER | WS_SYSMENU;
        std::uint16_t lang = m_language;
        bool hasFont = false;
        while (!m_in.IsBegin()) {
            SkipMemoryOptions();
            if (m_in.AcceptWord("STYLE")) {
                dialog.style = m_expressions.Style(m_in, 0);
            } else if (m_in.AcceptWord("EXSTYLE")) {
                dialog.exStyle = m_expressions.Style(m_in, 0);
            } else if (m_in.AcceptWord("CAPTION")) {
                dialog.caption = m_in.ExpectString();
            } else if (m_in.AcceptWord("LANGUAGE")) {
                lang = ReadLanguage();
            } else if (m_in.AcceptWord("FONT")) {
                hasFont = true;
                dialog.pointSize = static_cast<std::uint16_t>(Number());
                m_in.ExpectComma();
                dialog.typeface = m_in.ExpectString();
                if (m_in.AcceptPunctuation(',')) {
                    dialog.weight = static_cast<std::uint16_t>(Number());
                    if (m_in.AcceptPunctuation(',')) {
                        dialog.italic = static_cast<std::uint8_t>(Number());
                        if (m_in.AcceptPunctuation(','))
                            dialog.charset = static_cast<std::uint8_t>(Number());
                    }
                }
            } else {
                m_in.Fail("a dialog statement expected");
            }
        }
        if (hasFont)
            dialog.style |= kDsSetFont;
        else if (dialog.style & kDsSetFont)
            throw ScriptError(Where(where) + "DS_SETFONT without a FONT statement");
        if (!dialog.caption.empty())
            dialog.style |= WS_CAPTION;

        m_in.ExpectBegin();
        while (!m_in.IsEnd())
            dialog.controls.push_back(Control());
        m_in.Next();
        Add(ResourceId::Ordinal(kTypeDialog), name, lang, BuildDialogEx(dialog), where);
    }

    // "x, y, cx, cy" of a dialog or a control.
    template <typename Shape>
    void ReadRectangle(Shape& shape)
    {
        shape.x = Coordinate();
        m_in.ExpectComma();
        shape.y = Coordinate();
        m_in.ExpectComma();
        shape.cx = Coordinate();
        m_in.ExpectComma();
        shape.cy = Coordinate();
    }

    // ", style [, exstyle]" after a rectangle, each optional. Without a
    // style the control has `defaults`; a style given is added to `base`
    // (the defaults less WS_GROUP or WS_TABSTOP, as rc does).
    void ReadOptionalStyles(DialogControl& control, std::uint32_t defaults, std::uint32_t base)
    {
        control.style = WS_CHILD | WS_VISIBLE | defaults;
        if (!m_in.AcceptPunctuation(','))
            return;
        control.style = m_expressions.Style(m_in, WS_CHILD | WS_VISIBLE | base);
        if (m_in.AcceptPunctuation(','))
            control.exStyle = m_expressions.Style(m_in, 0);
    }

    std::uint32_t ControlId()
    {
        return static_cast<std::uint32_t>(Number());
    }

    DialogControl Control()
    {
        DialogControl control;
        control.windowClass.isOrdinal = true;
        const Token& keyword = m_in.Next();
        if (keyword.kind != TokenKind::Identifier)
            throw ScriptError(Where(keyword) + "a control expected");
        const std::string& kind = keyword.text;
        if (kind == "LTEXT" || kind == "RTEXT" || kind == "CTEXT") {
            const std::uint32_t align = kind == "LTEXT" ? SS_LEFT : kind == "RTEXT" ? SS_RIGHT : SS_CENTER;
            control.windowClass.ordinal = kStaticClass;
            control.title.text = m_in.ExpectString();
            m_in.ExpectComma();
            control.id = ControlId();
            m_in.ExpectComma();
            ReadRectangle(control);
            ReadOptionalStyles(control, align | WS_GROUP, align);
        } else if (kind == "EDITTEXT") {
            control.windowClass.ordinal = kEditClass;
            control.id = ControlId();
            m_in.ExpectComma();
            ReadRectangle(control);
            const std::uint32_t edit = ES_LEFT | WS_BORDER | WS_TABSTOP;
            ReadOptionalStyles(control, edit, edit);
        } else if (kind == "PUSHBUTTON" || kind == "DEFPUSHBUTTON") {
            control.windowClass.ordinal = kButtonClass;
            const std::uint32_t button = kind == "DEFPUSHBUTTON" ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
            control.title.text = m_in.ExpectString();
            m_in.ExpectComma();
            control.id = ControlId();
            m_in.ExpectComma();
            ReadRectangle(control);
            ReadOptionalStyles(control, button | WS_TABSTOP, button);
        } else if (kind == "CONTROL") {
            control.title.text = m_in.ExpectString();
            m_in.ExpectComma();
            control.id = ControlId();
            m_in.ExpectComma();
            control.windowClass = ClassName(m_in.ExpectString());
            m_in.ExpectComma();
            control.style = m_expressions.Style(m_in, WS_CHILD | WS_VISIBLE);
            m_in.ExpectComma();
            ReadRectangle(control);
            if (m_in.AcceptPunctuation(','))
                control.exStyle = m_expressions.Style(m_in, 0);
        } else {
            throw ScriptError(Where(keyword) + "control " + kind + " not supported");
        }
        return control;
    }

    // The predefined classes are written as their ordinals.
    static NameOrOrdinal ClassName(const std::u16string& name)
    {
        static const std::pair<const char*, std::uint16_t> kKnownClasses[] = {
            {"BUTTON", 0x80}, {"EDIT", 0x81},      {"STATIC", 0x82},
            {"LISTBOX", 0x83}, {"SCROLLBAR", 0x84}, {"COMBOBOX", 0x85}};
        const std::string upper = ToUpper(ToUtf8(name));
        for (const auto& [text, ordinal] : kKnownClasses) {
            if (upper == text)
                return {true, ordinal, {}};
        }
        return {false, 0, name};
    }

    void VersionInfo(const ResourceId& name, const Token& where)
    {
        std::uint32_t fixed[13] = {0xFEEF04BD, 0x00010000}; // signature, structure version
        std::uint16_t lang = m_language;
        while (!m_in.IsBegin()) {
            if (m_in.AcceptWord("FILEVERSION")) {
                ReadVersion(fixed[2], fixed[3]);
            } else if (m_in.AcceptWord("PRODUCTVERSION")) {
                ReadVersion(fixed[4], fixed[5]);
            } else if (m_in.AcceptWord("FILEFLAGSMASK")) {
                fixed[6] = static_cast<std::uint32_t>(Number());
            } else if (m_in.AcceptWord("FILEFLAGS")) {
                fixed[7] = static_cast<std::uint32_t>(Number());
            } else if (m_in.AcceptWord("FILEOS")) {
                fixed[8] = static_cast<std::uint32_t>(Number());
            } else if (m_in.AcceptWord("FILETYPE")) {
                fixed[9] = static_cast<std::uint32_t>(Number());
            } else if (m_in.AcceptWord("FILESUBTYPE")) {
                fixed[10] = static_cast<std::uint32_t>(Number());
            } else if (m_in.AcceptWord("LANGUAGE")) {
                lang = ReadLanguage();
            } else {
                m_in.Fail("a version statement expected");
            }
        }
        VersionNode root;
        root.key = u"VS_VERSION_INFO";
        root.type = 0;
        ByteWriter value;
        for (std::uint32_t part : fixed)
            value.Dword(part);
        root.value = value.Take();
        root.valueLength = static_cast<std::uint16_t>(root.value.size());
        root.children = VersionChildren();
        Add(ResourceId::Ordinal(kTypeVersion), name, lang, BuildVersionNode(root), where);
    }

    // "a, b, c, d": MS = a.b, LS = c.d; missing parts are 0.
    void ReadVersion(std::uint32_t& ms, std::uint32_t& ls)
    {
        std::uint32_t parts[4] = {};
        for (int i = 0; i < 4; ++i) {
            parts[i] = static_cast<std::uint16_t>(Number());
            if (!m_in.AcceptPunctuation(','))
                break;
        }
        ms = (parts[0] << 16) | parts[1];
        ls = (parts[2] << 16) | parts[3];
    }

    // BEGIN (BLOCK "key" ... | VALUE "key", values)* END
    std::vector<VersionNode> VersionChildren()
    {
        std::vector<VersionNode> children;
        m_in.ExpectBegin();
        while (!m_in.IsEnd()) {
            VersionNode node;
            if (m_in.AcceptWord("BLOCK")) {
                node.key = m_in.ExpectString();
                node.children = VersionChildren();
            } else if (m_in.AcceptWord("VALUE")) {
                node.key = m_in.ExpectString();
                m_in.ExpectComma();
                ReadVersionValue(node);
            } else {
                m_in.Fail("BLOCK or VALUE expected");
            }
            children.push_back(std::move(node));
        }
        m_in.Next();
        return children;
    }

    // One text (wValueLength in characters with the NUL), or numbers (each a
    // WORD, or a DWORD with an L suffix; wValueLength in bytes).
    void ReadVersionValue(VersionNode& node)
    {
        ByteWriter value;
        if (m_in.Peek().kind == TokenKind::String) {
            const std::u16string text = m_in.ExpectString();
            value.Text(text);
            node.type = 1;
            node.valueLength = static_cast<std::uint16_t>(text.size() + 1);
        } else {
            do {
                const bool isLong = m_in.Peek().isLong;
                const long long number = Number();
                if (isLong)
                    value.Dword(static_cast<std::uint32_t>(number));
                else
                    value.Word(static_cast<std::uint16_t>(number));
            } while (m_in.AcceptPunctuation(','));
            node.type = 0;
        }
        node.value = value.Take();
        if (node.type == 0)
            node.valueLength = static_cast<std::uint16_t>(node.value.size());
    }

    Cursor m_in;
    Expressions m_expressions;
    std::uint16_t m_language = kDefaultLanguage;
    std::uint16_t m_nextIconId = 1;
    std::map<std::uint16_t, std::map<std::uint16_t, std::u16string>> m_stringTables;
    std::map<std::tuple<ResourceId, ResourceId, std::uint16_t>, Bytes> m_resources;
};

} // namespace

std::vector<Resource> CompileScript(const std::filesystem::path& script)
{
    Symbols symbols;
    Preprocessor preprocessor(symbols);
    const std::vector<SourceLine> lines = preprocessor.Run(script);
    ScriptCompiler compiler(Tokenize(lines), symbols);
    return compiler.Compile();
}

} // namespace rc
