// Sets or removes environment variables for the life of a scope, then puts
// back what was there.
//
//   ScopedEnv env({{"LANG", "fr_FR.UTF-8"}, {"LC_ALL", nullptr}});  // nullptr: unset
#pragma once

#include <cstdlib>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace velk::test {

class ScopedEnv {
public:
    using Setting = std::pair<const char*, const char*>;

    explicit ScopedEnv(std::initializer_list<Setting> settings)
    {
        for (const Setting& setting : settings)
            Set(setting.first, setting.second);
    }

    ScopedEnv(const char* name, const char* value) { Set(name, value); }

    ~ScopedEnv()
    {
        for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it)
            Apply(it->first.c_str(), it->second ? it->second->c_str() : nullptr);
    }

    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    void Set(const char* name, const char* value)
    {
        const char* previous = std::getenv(name);
        m_saved.emplace_back(name, previous ? std::optional<std::string>(previous) : std::nullopt);
        Apply(name, value);
    }

    static void Apply(const char* name, const char* value)
    {
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }

    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

} // namespace velk::test
