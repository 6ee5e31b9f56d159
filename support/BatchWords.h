// Words of the batch files that the command interpreter runs ("update.bat",
// "Restart.bat"), written so that it reads them back as they stand.
#pragma once

#include "platform/afx/afx.h"

// A value as one word of a batch line: each of the interpreter's special
// characters takes a caret. "%" is left to the doubling of the whole text.
//     pa>ss => pa^>ss     se%cr^et => se%cr^^et     "/install /silent" stays
CString BatchWord(const CString& text);

// A file or folder name as one word of a batch line: in double quotes when
// the interpreter would split it (a blank, "," ";" "="), read it as a block
// ("(" ")") or hide the line ("@" first), and it holds no quote; else as
// BatchWord. Inside the quotes every character stands as it is.
//     Velk Upd.exe => "Velk Upd.exe"     Velk&Co.exe => Velk^&Co.exe
CString BatchName(const CString& name);
