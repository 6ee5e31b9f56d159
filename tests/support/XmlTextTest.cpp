// Element texts of parsed XML documents as CStrings.
#include "support/XmlText.h"

#include "tests/common/CStringPrinter.h"

#include <gtest/gtest.h>

namespace {

TEST(GetXmlElementText, NullElementGivesTheDefault)
{
    EXPECT_EQ(GetXmlElementText(nullptr, true, L"fallback"), CString(L"fallback"));
    EXPECT_EQ(GetXmlElementText(nullptr, false, L""), CString(L""));
}

TEST(GetXmlElementText, TakesTheFirstChildThatIsNotAComment)
{
    const struct {
        const char* xml;
        const wchar_t* expected;
    } cases[] = {
        {"<r><e>text</e></r>", L"text"},
        {"<r><e>  padded\t </e></r>", L"  padded\t "},
        {"<r><e>a &amp; b &lt;c&gt; &#233;</e></r>", L"a & b <c> \u00e9"},
        {"<r><e><!--note-->text</e></r>", L"text"},
        {"<r><e><!--one--><!--two-->text<x/>more</e></r>", L"text"},
        {"<r><e><![CDATA[a<b & c]]></e></r>", L"a<b & c"},
        {"<r><e><!--note--><![CDATA[data]]></e></r>", L"data"},
        // No text: the default is not used.
        {"<r><e></e></r>", L""},
        {"<r><e/></r>", L""},
        {"<r><e><!--only a comment--></e></r>", L""},
        {"<r><e><x/>text</e></r>", L""},
        {"<r><e><x>inner</x></e></r>", L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.xml);
        tinyxml2::XMLDocument document;
        ASSERT_EQ(document.Parse(c.xml), tinyxml2::XML_SUCCESS);
        const tinyxml2::XMLElement* element = document.RootElement()->FirstChildElement("e");
        ASSERT_NE(element, nullptr);
        EXPECT_EQ(GetXmlElementText(element, true, L"fallback"), CString(c.expected));
    }
}

TEST(GetXmlElementText, DecodesUtf8OrTheAnsiCodePage)
{
    const struct {
        const char* xml;
        bool utf8;
        const wchar_t* expected;
    } cases[] = {
        {"<e>Mise \xc3\xa0 jour \xe2\x82\xac</e>", true, L"Mise \u00e0 jour \u20ac"},
        // The same bytes read as Windows-1252.
        {"<e>Mise \xc3\xa0 jour \xe2\x82\xac</e>", false, L"Mise \u00c3\u00a0 jour \u00e2\u201a\u00ac"},
        // Windows-1252, not Latin-1: 0x80 is the euro sign.
        {"<e>\xe9t\xe9 \x80</e>", false, L"\u00e9t\u00e9 \u20ac"},
        // Invalid UTF-8 is replaced, not rejected.
        {"<e>\xe9t\xe9</e>", true, L"\ufffdt\ufffd"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.xml << " utf8 " << c.utf8);
        tinyxml2::XMLDocument document;
        ASSERT_EQ(document.Parse(c.xml), tinyxml2::XML_SUCCESS);
        EXPECT_EQ(GetXmlElementText(document.RootElement(), c.utf8, L"fallback"), CString(c.expected));
    }
}

TEST(IsXmlDocumentUtf8, OnlyTheExactIso88591FormInTheFirstNodeCounts)
{
    const struct {
        const char* xml;
        bool utf8;
    } cases[] = {
        {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r/>", false},
        {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\" standalone=\"yes\"?><r/>", false},
        {"<!-- encoding=\"ISO-8859-1\" --><r/>", false},
        {"<?xml version=\"1.0\" encoding='ISO-8859-1'?><r/>", true},
        {"<?xml version=\"1.0\" encoding=\"iso-8859-1\"?><r/>", true},
        {"<?xml version=\"1.0\" encoding = \"ISO-8859-1\"?><r/>", true},
        {"<?xml version=\"1.0\" encoding=\"latin1\"?><r/>", true},
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?><r/>", true},
        {"<?xml version=\"1.0\"?><r/>", true},
        {"<r/>", true},
        // The form somewhere after the first node does not count.
        {"<!-- note --><r encoding=\"ISO-8859-1\">encoding=\"ISO-8859-1\"</r>", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.xml);
        tinyxml2::XMLDocument document;
        ASSERT_EQ(document.Parse(c.xml), tinyxml2::XML_SUCCESS);
        EXPECT_EQ(IsXmlDocumentUtf8(&document), c.utf8);
    }
}

TEST(IsXmlDocumentUtf8, AnEmptyDocumentIsUtf8)
{
    const tinyxml2::XMLDocument document;
    EXPECT_TRUE(IsXmlDocumentUtf8(&document));
}

TEST(XmlText, AnIso88591DocumentIsReadInTheAnsiCodePage)
{
    tinyxml2::XMLDocument document;
    ASSERT_EQ(document.Parse("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"
                             "<VUZ><fichiers><fichier><nom>caf\xe9.txt</nom></fichier></fichiers></VUZ>"),
              tinyxml2::XML_SUCCESS);
    const bool utf8 = IsXmlDocumentUtf8(&document);
    EXPECT_FALSE(utf8);
    const tinyxml2::XMLElement* name =
        document.RootElement()->FirstChildElement("fichiers")->FirstChildElement("fichier")->FirstChildElement("nom");
    EXPECT_EQ(GetXmlElementText(name, utf8, L""), CString(L"caf\u00e9.txt"));
}

TEST(XmlText, ReferencesToNulNeverCutATextShort)
{
    struct Case {
        const char* text;   // the content of <r>
        const char* kept;   // after WithoutNulReferences
        const wchar_t* read;
    } const cases[] = {
        {"a&#0;b.txt", "a?b.txt", L"a?b.txt"},
        {"&#00000;&#x0;&#x000;", "???", L"???"},
        {"a&#x100000000;b", "a?b", L"a?b"},   // wraps to 0 in the parser
        {"&#65;&#x42;&amp;#0;", "&#65;&#x42;&amp;#0;", L"AB&#0;"},
        {"&#;", "?", L"?"},                   // no digit reads as 0 too
        {"&#X0;&#0", "&#X0;&#0", L"&#X0;&#0"},
        {"<![CDATA[&#0;]]>", "<![CDATA[&#0;]]>", L"&#0;"},
        {"<!-- &#0; -->x&#0;", "<!-- &#0; -->x?", L"x?"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string xml = std::string("<r>") + c.text + "</r>";
        const std::string kept = WithoutNulReferences(xml);
        EXPECT_EQ(kept, std::string("<r>") + c.kept + "</r>");
        tinyxml2::XMLDocument document;
        ASSERT_EQ(document.Parse(kept.c_str()), tinyxml2::XML_SUCCESS);
        EXPECT_EQ(GetXmlElementText(document.RootElement(), true, L""), CString(c.read));
    }
}

} // namespace
