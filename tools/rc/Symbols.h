// The names a resource script can use: its own #defines, and the Windows
// constants that a system header (<windows.h>, <commctrl.h>, ...) provides.
#pragma once

#include <map>
#include <optional>
#include <string>

namespace rc {

class Symbols {
public:
    // Makes the Windows constants known (after #include <windows.h> or one
    // of the other system headers of a resource script).
    void AddWindowsConstants();

    void Define(const std::string& name, const std::string& text) { m_defines[name] = text; }
    void Undefine(const std::string& name) { m_defines.erase(name); }
    bool IsDefined(const std::string& name) const { return m_defines.count(name) != 0; }

    // The replacement text of a #define or Windows constant, when known.
    std::optional<std::string> Find(const std::string& name) const;

private:
    std::map<std::string, std::string> m_defines;
};

} // namespace rc
