// Element texts of parsed XML documents as CStrings.
#pragma once

#include "platform/afx/afx.h"

#include <tinyxml2.h>

#include <string>

// The text of `element` decoded from UTF-8 (utf8 true) or from the thread's
// ANSI code page (false), whole and untrimmed; invalid bytes are replaced.
// Comments before the text are passed over. A null element gives
// defaultValue; an element without text (empty, or whose content starts
// with anything but text) gives "" whatever defaultValue is.
CString GetXmlElementText(const tinyxml2::XMLElement* element, bool utf8, CString defaultValue);

// The undecoded bytes of the text that GetXmlElementText decodes; null for a
// null element or an element without text.
const char* GetXmlElementBytes(const tinyxml2::XMLElement* element);

// The XML text with every character reference that tinyxml2 would decode
// to U+0000 ("&#0;", "&#x00;", ...) replaced by "?", CDATA sections and
// comments left alone. XML has no NUL character; decoded, one would end the
// element's text early ("a&#0;b.txt" would read "a"). "?" is what a text
// conversion puts for a character it cannot hold.
std::string WithoutNulReferences(const std::string& text);

// False exactly when the value of the document's first node (normally its
// declaration) holds encoding="ISO-8859-1" in that very form; true
// otherwise, an empty document included.
bool IsXmlDocumentUtf8(const tinyxml2::XMLDocument* document);
