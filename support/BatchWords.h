// Words of the batch files that the command interpreter runs ("update.bat",
// "Restart.bat"), written so that it reads them back as they stand.
#pragma once

#include "platform/afx/afx.h"

// A value as one word of a batch line: each of the interpreter's special
// characters takes a caret. "%" is left to the doubling of the whole text.
// A character below 0x20 never reaches the line: the text is checked
// before (CheckBatchText), and such a character is dropped here.
//     pa>ss => pa^>ss     se%cr^et => se%cr^^et     "/install /silent" stays
CString BatchWord(const CString& text);

// A file or folder name as one word of a batch line: in double quotes when
// the interpreter would split it (a blank, "," ";" "="), read it as a block
// ("(" ")") or hide the line ("@" first), and it holds no quote; else as
// BatchWord. Inside the quotes every character stands as it is.
//     Velk Upd.exe => "Velk Upd.exe"     Velk&Co.exe => Velk^&Co.exe
CString BatchName(const CString& name);

// Why a text cannot stand on a batch line as it is, or cannot reach the
// program that a batch line starts as one value of its command line.
enum class ValueFault : DWORD {
    None = 0,
    ControlCharacter = 1, // below 0x20: LF and Ctrl-Z end the line, CR is
                          // dropped, TAB and the others change the words
    OutsideCodePage = 2,  // the batch file's code page (the thread's ANSI
                          // one) has no byte for a character
    Empty = 3,            // nothing would stand in its place
    Blank = 4,            // the command line is split at each blank
    Switch = 5,           // read as "/install", "/silent" or "/basic"
    AfterCredentials = 6, // stands only after a user name and a password
};

// ControlCharacter or OutsideCodePage, first found; None when the text
// stands on a batch line as it is.
ValueFault CheckBatchText(const CString& text);

// A value of the updater's command line, which splits it at blanks and
// reads switches: Empty, a CheckBatchText fault, Blank, Switch, or None.
//     "" => Empty    "pa\nss" => ControlCharacter    "Пароль" => OutsideCodePage
//     " x", "a b" => Blank    "/SILENT" => Switch    "a,b;c=d", "é€" => None
ValueFault CheckCommandLineValue(const CString& value);
