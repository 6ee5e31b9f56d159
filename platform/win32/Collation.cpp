// lstrcmpiW: Windows' word sort of Latin text, case-insensitive, built on
// fixed tables so that it never depends on the process locale.
//
// Each character, once case-folded (CharUpperChar), gives collation
// elements: a primary weight (its base letter, digit or symbol) and an
// accent. Two texts are compared level by level, each level deciding only
// when the ones before tie:
//   1. the primary weights: symbols < digits < letters, "é" as "e",
//      "Æ" as "AE", "ß" as "SS"; hyphens and apostrophes are skipped;
//   2. the accents, from left to right ("cote" < "coté" < "côte");
//   3. the hyphens and apostrophes: none first, then by position
//      ("coop" < "co-op" < "coo-p");
//   4. the case-folded code points.
// Every level is a lexicographic order of a sequence computed from the
// folded text, so the whole is a strict weak order whose ties are exactly
// the texts that are equal without regard to case.
#include "platform/win32/WinString.h"

#include <array>
#include <cstdint>
#include <cwchar>

// ---------------------------------------------------------------------------
// helpers
// ---------------------------------------------------------------------------
namespace {

// The second level, in its order; None sorts first.
enum Accent : std::uint8_t {
    None,
    Acute,
    Grave,
    Breve,
    Circumflex,
    Caron,
    Ring,
    Diaeresis,
    DiaeresisAcute,
    DoubleAcute,
    Tilde,
    DotAbove,
    Dotless,
    MiddleDot,
    Stroke,
    Cedilla,
    Ogonek,
    Macron,
    Eth,
    Ligature,
    Sharp,
    Ordinal,
    Superscript,
    Kra,
    Apostrophe,
    Eng,
    LongS,
    Micro,
};

// The groups of the first level, in their order.
enum Group : std::uint32_t { Control = 1, Space, Symbol, Digit, Latin, Greek, Cyrillic, Other };

struct Element {
    std::uint32_t primary = 0;
    Accent accent = None;
};

// The elements of one folded character: none for hyphen and apostrophe,
// one, or two for "Æ", "Œ", "Ĳ" and "ß".
struct Weights {
    std::uint8_t count = 0;
    Element element[2];
};

constexpr std::uint32_t Primary(Group group, std::uint32_t ordinal)
{
    return (static_cast<std::uint32_t>(group) << 24) | (ordinal > 0xFFFFFF ? 0xFFFFFF : ordinal);
}

constexpr Weights One(Group group, std::uint32_t ordinal, Accent accent = None)
{
    Weights w;
    w.count = 1;
    w.element[0] = {Primary(group, ordinal), accent};
    return w;
}

constexpr Weights Letter(char base, Accent accent = None)
{
    return One(Latin, static_cast<std::uint32_t>(base - 'A'), accent);
}

constexpr Weights Expansion(char first, char second, Accent accent)
{
    Weights w;
    w.count = 2;
    w.element[0] = {Primary(Latin, static_cast<std::uint32_t>(first - 'A')), accent};
    w.element[1] = {Primary(Latin, static_cast<std::uint32_t>(second - 'A')), accent};
    return w;
}

constexpr Weights kIgnorable{};

// Hyphen, apostrophe and their typographic forms.
constexpr bool IsIgnorable(std::uint32_t c)
{
    return c == 0x27 || c == 0x2D || c == 0xAD || c == 0x2010 || c == 0x2011 || c == 0x2019;
}

// ASCII punctuation and symbols in their order: the maths symbols come
// after the others.
constexpr char kAsciiSymbols[] = "!\"#$%&()*,./:;?@[\\]^_`{|}~+<=>";

constexpr std::uint32_t AsciiSymbolRank(std::uint32_t c)
{
    for (std::uint32_t i = 0; kAsciiSymbols[i]; ++i) {
        if (static_cast<std::uint32_t>(kAsciiSymbols[i]) == c)
            return i;
    }
    return 0xFF;
}

// Upper-case Latin-1 letters (lower case folds onto them), "ß", "ª", "º",
// "¹²³" and "µ".
constexpr Weights WeighLatin1(std::uint32_t c)
{
    switch (c) {
    case 0xAA: return Letter('A', Ordinal);
    case 0xBA: return Letter('O', Ordinal);
    case 0xB2: return One(Digit, 2, Superscript);
    case 0xB3: return One(Digit, 3, Superscript);
    case 0xB9: return One(Digit, 1, Superscript);
    case 0xB5: return One(Greek, 0x39C, Micro);
    case 0xC0: return Letter('A', Grave);
    case 0xC1: return Letter('A', Acute);
    case 0xC2: return Letter('A', Circumflex);
    case 0xC3: return Letter('A', Tilde);
    case 0xC4: return Letter('A', Diaeresis);
    case 0xC5: return Letter('A', Ring);
    case 0xC6: return Expansion('A', 'E', Ligature);
    case 0xC7: return Letter('C', Cedilla);
    case 0xC8: return Letter('E', Grave);
    case 0xC9: return Letter('E', Acute);
    case 0xCA: return Letter('E', Circumflex);
    case 0xCB: return Letter('E', Diaeresis);
    case 0xCC: return Letter('I', Grave);
    case 0xCD: return Letter('I', Acute);
    case 0xCE: return Letter('I', Circumflex);
    case 0xCF: return Letter('I', Diaeresis);
    case 0xD0: return Letter('D', Eth);
    case 0xD1: return Letter('N', Tilde);
    case 0xD2: return Letter('O', Grave);
    case 0xD3: return Letter('O', Acute);
    case 0xD4: return Letter('O', Circumflex);
    case 0xD5: return Letter('O', Tilde);
    case 0xD6: return Letter('O', Diaeresis);
    case 0xD8: return Letter('O', Stroke);
    case 0xD9: return Letter('U', Grave);
    case 0xDA: return Letter('U', Acute);
    case 0xDB: return Letter('U', Circumflex);
    case 0xDC: return Letter('U', Diaeresis);
    case 0xDD: return Letter('Y', Acute);
    case 0xDE: return One(Latin, 26); // thorn, a letter after Z
    case 0xDF: return Expansion('S', 'S', Sharp);
    default: return One(Symbol, 0x100 + c); // "×", "÷", "§", "«", ...
    }
}

// Latin Extended-A: each case pair (both code points) with its base letter.
struct LatinPair {
    std::uint32_t code;
    char base;
    Accent accent;
};

constexpr LatinPair kLatinExtendedA[] = {
    {0x100, 'A', Macron},     {0x102, 'A', Breve},      {0x104, 'A', Ogonek},
    {0x106, 'C', Acute},      {0x108, 'C', Circumflex}, {0x10A, 'C', DotAbove},
    {0x10C, 'C', Caron},      {0x10E, 'D', Caron},      {0x110, 'D', Stroke},
    {0x112, 'E', Macron},     {0x114, 'E', Breve},      {0x116, 'E', DotAbove},
    {0x118, 'E', Ogonek},     {0x11A, 'E', Caron},      {0x11C, 'G', Circumflex},
    {0x11E, 'G', Breve},      {0x120, 'G', DotAbove},   {0x122, 'G', Cedilla},
    {0x124, 'H', Circumflex}, {0x126, 'H', Stroke},     {0x128, 'I', Tilde},
    {0x12A, 'I', Macron},     {0x12C, 'I', Breve},      {0x12E, 'I', Ogonek},
    {0x134, 'J', Circumflex}, {0x136, 'K', Cedilla},    {0x139, 'L', Acute},
    {0x13B, 'L', Cedilla},    {0x13D, 'L', Caron},      {0x13F, 'L', MiddleDot},
    {0x141, 'L', Stroke},     {0x143, 'N', Acute},      {0x145, 'N', Cedilla},
    {0x147, 'N', Caron},      {0x14A, 'N', Eng},        {0x14C, 'O', Macron},
    {0x14E, 'O', Breve},      {0x150, 'O', DoubleAcute}, {0x154, 'R', Acute},
    {0x156, 'R', Cedilla},    {0x158, 'R', Caron},      {0x15A, 'S', Acute},
    {0x15C, 'S', Circumflex}, {0x15E, 'S', Cedilla},    {0x160, 'S', Caron},
    {0x162, 'T', Cedilla},    {0x164, 'T', Caron},      {0x166, 'T', Stroke},
    {0x168, 'U', Tilde},      {0x16A, 'U', Macron},     {0x16C, 'U', Breve},
    {0x16E, 'U', Ring},       {0x170, 'U', DoubleAcute}, {0x172, 'U', Ogonek},
    {0x174, 'W', Circumflex}, {0x176, 'Y', Circumflex}, {0x179, 'Z', Acute},
    {0x17B, 'Z', DotAbove},   {0x17D, 'Z', Caron},
};

// The weights of U+0000 to U+017F, built once at compile time.
constexpr std::uint32_t kTableSize = 0x180;

constexpr std::array<Weights, kTableSize> BuildTable()
{
    std::array<Weights, kTableSize> table{};
    for (std::uint32_t c = 0; c < kTableSize; ++c) {
        if (IsIgnorable(c))
            table[c] = kIgnorable;
        else if (c < 0x20 || (c >= 0x7F && c < 0xA0))
            table[c] = One(Control, c);
        else if (c == 0x20 || c == 0xA0)
            table[c] = One(Space, c);
        else if (c >= '0' && c <= '9')
            table[c] = One(Digit, c - '0');
        else if (c >= 'A' && c <= 'Z')
            table[c] = Letter(static_cast<char>(c));
        else if (c >= 'a' && c <= 'z')
            table[c] = Letter(static_cast<char>(c - 'a' + 'A'));
        else if (c < 0x80)
            table[c] = One(Symbol, AsciiSymbolRank(c));
        else if (c < 0x100)
            table[c] = WeighLatin1(c >= 0xE0 && c != 0xF7 && c != 0xFF ? c - 0x20 : c);
    }
    table[0xFF] = Letter('Y', Diaeresis);
    for (const LatinPair& pair : kLatinExtendedA) {
        table[pair.code] = Letter(pair.base, pair.accent);
        table[pair.code + 1] = Letter(pair.base, pair.accent);
    }
    table[0x130] = Letter('I', DotAbove);
    table[0x131] = Letter('I', Dotless);
    table[0x132] = table[0x133] = Expansion('I', 'J', Ligature);
    table[0x138] = Letter('K', Kra);
    table[0x149] = Letter('N', Apostrophe);
    table[0x152] = table[0x153] = Expansion('O', 'E', Ligature);
    table[0x178] = Letter('Y', Diaeresis);
    table[0x17F] = Letter('S', LongS);
    return table;
}

constexpr std::array<Weights, kTableSize> kWeightTable = BuildTable();

// Upper-case Greek with tonos or dialytika: its base letter and accent.
Weights WeighGreek(std::uint32_t c)
{
    switch (c) {
    case 0x386: return One(Greek, 0x391, Acute);
    case 0x388: return One(Greek, 0x395, Acute);
    case 0x389: return One(Greek, 0x397, Acute);
    case 0x38A: return One(Greek, 0x399, Acute);
    case 0x38C: return One(Greek, 0x39F, Acute);
    case 0x38E: return One(Greek, 0x3A5, Acute);
    case 0x38F: return One(Greek, 0x3A9, Acute);
    case 0x390: return One(Greek, 0x399, DiaeresisAcute);
    case 0x3AA: return One(Greek, 0x399, Diaeresis);
    case 0x3AB: return One(Greek, 0x3A5, Diaeresis);
    case 0x3B0: return One(Greek, 0x3A5, DiaeresisAcute);
    default: return One(Greek, c);
    }
}

Weights WeighCyrillic(std::uint32_t c)
{
    switch (c) {
    case 0x400: return One(Cyrillic, 0x415, Grave);
    case 0x401: return One(Cyrillic, 0x415, Diaeresis);
    case 0x40D: return One(Cyrillic, 0x418, Grave);
    default: return One(Cyrillic, c);
    }
}

bool IsSpace(std::uint32_t c)
{
    return c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Characters beyond U+017F.
Weights WeighOther(std::uint32_t c)
{
    if (IsIgnorable(c))
        return kIgnorable;
    if (c >= 0x370 && c <= 0x3FF)
        return WeighGreek(c);
    if (c >= 0x400 && c <= 0x4FF)
        return WeighCyrillic(c);
    if (IsSpace(c))
        return One(Space, c);
    if ((c >= 0x2000 && c <= 0x2BFF) || (c >= 0x3001 && c <= 0x303F))
        return One(Symbol, 0x100 + c); // punctuation, currency, arrows, maths
    return One(Other, c);
}

inline wchar_t Fold(wchar_t c)
{
    if (c < 0x80)
        return c >= L'a' && c <= L'z' ? c - 0x20 : c;
    return CharUpperChar(c);
}

inline Weights Weigh(wchar_t folded)
{
    const auto c = static_cast<std::uint32_t>(folded);
    return c < kTableSize ? kWeightTable[c] : WeighOther(c);
}

inline int Sign(bool less)
{
    return less ? -1 : 1;
}

// The collation elements of a text, one at a time.
class ElementReader {
public:
    explicit ElementReader(const wchar_t* text) : m_text(text) {}

    bool Next(Element& element)
    {
        if (m_pending) {
            element = m_second;
            m_pending = false;
            return true;
        }
        while (*m_text) {
            const Weights weights = Weigh(Fold(*m_text++));
            if (weights.count == 0)
                continue;
            element = weights.element[0];
            if (weights.count == 2) {
                m_second = weights.element[1];
                m_pending = true;
            }
            return true;
        }
        return false;
    }

private:
    const wchar_t* m_text;
    Element m_second;
    bool m_pending = false;
};

// Levels 1 and 2 in one walk: the first difference of accents decides only
// when the primary weights tie, and then the elements were paired alike.
int CompareElements(const wchar_t* a, const wchar_t* b)
{
    ElementReader readerA(a);
    ElementReader readerB(b);
    int accentOrder = 0;
    for (;;) {
        Element x;
        Element y;
        const bool hasX = readerA.Next(x);
        const bool hasY = readerB.Next(y);
        if (!hasX || !hasY)
            return hasX == hasY ? accentOrder : Sign(!hasX); // "ab" < "abc"
        if (x.primary != y.primary)
            return Sign(x.primary < y.primary);
        if (accentOrder == 0 && x.accent != y.accent)
            accentOrder = Sign(x.accent < y.accent);
    }
}

// The hyphens and apostrophes of a text, with their positions.
class IgnorableReader {
public:
    explicit IgnorableReader(const wchar_t* text) : m_start(text), m_text(text) {}

    bool Next(std::size_t& position, std::uint32_t& c)
    {
        for (; *m_text; ++m_text) {
            const auto folded = static_cast<std::uint32_t>(Fold(*m_text));
            if (IsIgnorable(folded)) {
                position = static_cast<std::size_t>(m_text - m_start);
                c = folded;
                ++m_text;
                return true;
            }
        }
        return false;
    }

private:
    const wchar_t* m_start;
    const wchar_t* m_text;
};

// Level 3: "coop" < "co-op" < "coo-p"; "it's" < "it-s".
int CompareIgnorables(const wchar_t* a, const wchar_t* b)
{
    IgnorableReader readerA(a);
    IgnorableReader readerB(b);
    for (;;) {
        std::size_t positionA = 0;
        std::size_t positionB = 0;
        std::uint32_t charA = 0;
        std::uint32_t charB = 0;
        const bool hasA = readerA.Next(positionA, charA);
        const bool hasB = readerB.Next(positionB, charB);
        if (!hasA || !hasB)
            return hasA == hasB ? 0 : Sign(!hasA);
        if (positionA != positionB)
            return Sign(positionA < positionB);
        if (charA != charB)
            return Sign(charA < charB);
    }
}

} // namespace

// ---------------------------------------------------------------------------
// lstrcmpiW, lstrlenW
// ---------------------------------------------------------------------------
int lstrcmpiW(LPCWSTR a, LPCWSTR b)
{
    if (!a || !b)
        return a == b ? 0 : Sign(!a);

    // A common prefix (without regard to case) gives the same elements to
    // both texts at every level: skip it. Paths often share a long one.
    while (*a && (*a == *b || Fold(*a) == Fold(*b))) {
        ++a;
        ++b;
    }
    if (!*a && !*b)
        return 0;

    if (int order = CompareElements(a, b))
        return order;
    if (int order = CompareIgnorables(a, b))
        return order;
    // Level 4: the first folded code points after the common prefix differ.
    return Sign(static_cast<std::uint32_t>(Fold(*a)) < static_cast<std::uint32_t>(Fold(*b)));
}

int lstrlenW(LPCWSTR text)
{
    return text ? static_cast<int>(std::wcslen(text)) : 0;
}
