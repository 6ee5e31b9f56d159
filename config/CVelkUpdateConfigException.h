// The rejection of an update configuration text.
#pragma once

#include "platform/afx/afx.h"

// Thrown and caught by value. `data` names what was wrong: a duplicated key,
// an element's name, or nothing.
class CVelkUpdateConfigException {
public:
    // The codes, with what `data` holds for each.
    enum : DWORD {
        DuplicateEntry = 1,     // the second item's key
        DuplicateElement = 2,   // the element's name
        MissingElement = 3,     // the element's name
        NoParentElement = 4,    // the element's name
        InvalidAppId = 5,       // "AppId"
        InvalidUpdaterFile = 6, // empty
        InvalidXml = 7          // empty
    };

    CVelkUpdateConfigException(DWORD code, const CString& data) : code(code), data(data) {}
    CVelkUpdateConfigException(const CVelkUpdateConfigException&) = default;
    ~CVelkUpdateConfigException() = default;

    DWORD code;
    CString data;
};
