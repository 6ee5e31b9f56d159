// Text converted between CStrings and the bytes of a code page.
#pragma once

#include "platform/afx/afx.h"

#include <string>

// The whole text in the code page (CP_UTF8, CP_THREAD_ACP, ...); what the
// code page cannot hold becomes its default character ("?"). Empty when the
// text is, or when the conversion fails.
std::string ToCodePage(const CString& text, UINT codePage);

// Whether the code page holds every character of the text (no default
// character and no best-fit mapping would be needed). An empty text fits.
bool FitsCodePage(const CString& text, UINT codePage);

// The bytes up to their first NUL decoded from the code page; invalid bytes
// are replaced. A null or empty text gives "".
CString FromCodePage(const char* bytes, UINT codePage);
