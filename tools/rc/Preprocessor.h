// The preprocessing of a resource script: comments, #include, #define,
// #ifdef / #ifndef / #else / #endif and #pragma code_page.
#pragma once

#include "tools/rc/Symbols.h"

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace rc {

// One line of script text, comments removed, with where it came from.
struct SourceLine {
    std::filesystem::path file;
    int number = 0;
    std::string text;
    bool utf8 = false; // read under #pragma code_page(65001)
};

class Preprocessor {
public:
    explicit Preprocessor(Symbols& symbols) : m_symbols(symbols) {}

    // Reads the file and everything it includes, in order. #include "name"
    // is looked up beside the including file; #include <windows.h> and the
    // other system headers of resource scripts make the Windows constants
    // known. Throws ScriptError.
    std::vector<SourceLine> Run(const std::filesystem::path& file);

private:
    void ReadFile(const std::filesystem::path& file, std::vector<SourceLine>& out, int depth);
    void Directive(const SourceLine& line, std::vector<SourceLine>& out, int depth);

    Symbols& m_symbols;
    std::set<std::filesystem::path> m_onceFiles;
    std::vector<bool> m_conditions; // one per open #ifdef / #ifndef
    bool m_utf8 = false;
};

} // namespace rc
