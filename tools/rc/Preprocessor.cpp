// The preprocessing of a resource script.
#include "tools/rc/Preprocessor.h"

#include "tools/rc/Resource.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>

namespace rc {

namespace {

const char* const kSystemHeaders[] = {"windows.h", "winres.h", "winresrc.h", "afxres.h",
                                     "commctrl.h", "winver.h"};

[[noreturn]] void Fail(const SourceLine& line, const std::string& message)
{
    throw ScriptError(line.file.string() + ":" + std::to_string(line.number) + ": " + message);
}

std::string Trim(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// Removes comments from one line; `inComment` carries a /* */ comment over
// line ends. Quoted text is left alone ("" inside quotes toggles twice).
std::string StripComments(const std::string& line, bool& inComment)
{
    std::string out;
    bool inString = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (inComment) {
            if (line.compare(i, 2, "*/") == 0) {
                inComment = false;
                ++i;
                out += ' ';
            }
            continue;
        }
        if (!inString && line.compare(i, 2, "//") == 0)
            break;
        if (!inString && line.compare(i, 2, "/*") == 0) {
            inComment = true;
            ++i;
            continue;
        }
        if (line[i] == '"')
            inString = !inString;
        else if (inString && line[i] == '\\' && i + 1 < line.size()) {
            out += line[i++];
        }
        out += line[i];
    }
    return out;
}

} // namespace

std::vector<SourceLine> Preprocessor::Run(const std::filesystem::path& file)
{
    std::vector<SourceLine> out;
    ReadFile(file, out, 0);
    if (!m_conditions.empty())
        throw ScriptError(file.string() + ": #ifdef without #endif");
    return out;
}

void Preprocessor::ReadFile(const std::filesystem::path& file, std::vector<SourceLine>& out,
                            int depth)
{
    if (depth > 16)
        throw ScriptError(file.string() + ": includes nested too deeply");
    const std::filesystem::path canonical = std::filesystem::weakly_canonical(file);
    if (m_onceFiles.count(canonical) != 0)
        return;
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw ScriptError(file.string() + ": cannot be read");
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (content.compare(0, 3, "\xEF\xBB\xBF") == 0)
        content.erase(0, 3);

    std::istringstream lines(content);
    std::string raw;
    int number = 0;
    bool inComment = false;
    std::string pending; // a line continued with a final backslash
    while (std::getline(lines, raw)) {
        ++number;
        if (!raw.empty() && raw.back() == '\r')
            raw.pop_back();
        if (!raw.empty() && raw.back() == '\\' && !inComment) {
            pending += raw.substr(0, raw.size() - 1);
            continue;
        }
        raw = pending + raw;
        pending.clear();

        SourceLine line{file, number, StripComments(raw, inComment), m_utf8};
        const std::string trimmed = Trim(line.text);
        if (!trimmed.empty() && trimmed[0] == '#') {
            line.text = trimmed;
            Directive(line, out, depth);
            if (line.text == "#pragma once")
                m_onceFiles.insert(canonical);
            continue;
        }
        if (std::find(m_conditions.begin(), m_conditions.end(), false) != m_conditions.end())
            continue;
        line.utf8 = m_utf8;
        out.push_back(std::move(line));
    }
}

void Preprocessor::Directive(const SourceLine& line, std::vector<SourceLine>& out, int depth)
{
    std::istringstream words(line.text.substr(1));
    std::string name;
    words >> name;
    std::string rest;
    std::getline(words, rest);
    rest = Trim(rest);

    // Conditionals are followed even inside skipped text.
    if (name == "ifdef" || name == "ifndef") {
        m_conditions.push_back(m_symbols.IsDefined(rest) == (name == "ifdef"));
        return;
    }
    if (name == "else" || name == "endif") {
        if (m_conditions.empty())
            Fail(line, "#" + name + " without #ifdef");
        if (name == "else")
            m_conditions.back() = !m_conditions.back();
        else
            m_conditions.pop_back();
        return;
    }
    if (std::find(m_conditions.begin(), m_conditions.end(), false) != m_conditions.end())
        return;

    if (name == "include") {
        if (rest.size() < 3 || !((rest.front() == '"' && rest.back() == '"') ||
                                 (rest.front() == '<' && rest.back() == '>')))
            Fail(line, "#include needs \"name\" or <name>");
        const std::string header = rest.substr(1, rest.size() - 2);
        if (rest.front() == '<') {
            if (std::find(std::begin(kSystemHeaders), std::end(kSystemHeaders), header) ==
                std::end(kSystemHeaders))
                Fail(line, "unknown system header <" + header + ">");
            m_symbols.AddWindowsConstants();
            return;
        }
        ReadFile(line.file.parent_path() / header, out, depth + 1);
    } else if (name == "define") {
        std::istringstream definition(rest);
        std::string macro;
        definition >> macro;
        if (macro.empty() || macro.find('(') != std::string::npos)
            Fail(line, "only #define NAME value is supported");
        std::string value;
        std::getline(definition, value);
        m_symbols.Define(macro, Trim(value));
    } else if (name == "undef") {
        m_symbols.Undefine(rest);
    } else if (name == "pragma") {
        if (rest == "once")
            return;
        if (rest.rfind("code_page", 0) == 0) {
            std::string page = rest.substr(9);
            page.erase(std::remove_if(page.begin(), page.end(),
                                      [](char c) { return c == '(' || c == ')' || c == ' '; }),
                       page.end());
            if (page != "65001")
                Fail(line, "only #pragma code_page(65001) is supported");
            m_utf8 = true;
            return;
        }
        Fail(line, "unknown #pragma " + rest);
    } else {
        Fail(line, "unsupported directive #" + name);
    }
}

} // namespace rc
