#pragma once

#include <clocale>
#include <locale>
#include <string>

namespace managedtest
{

// Sets a comma-decimal process locale for the test's lifetime: a real one when
// installed, and in any case a global C++ locale whose decimal point is ','.
class CommaDecimalLocale
{
public:
    CommaDecimalLocale() : m_CLocale(std::setlocale(LC_ALL, nullptr)), m_CppLocale(std::locale())
    {
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "de_DE", "fr_FR"})
            if (std::setlocale(LC_ALL, name) != nullptr)
                break;
        std::locale::global(std::locale(std::locale::classic(), new CommaPunct));
    }
    ~CommaDecimalLocale()
    {
        std::setlocale(LC_ALL, m_CLocale.c_str());
        std::locale::global(m_CppLocale);
    }

private:
    struct CommaPunct : std::numpunct<char>
    {
        char do_decimal_point() const override { return ','; }
        char do_thousands_sep() const override { return '.'; }
        std::string do_grouping() const override { return "\3"; }
    };
    std::string m_CLocale;
    std::locale m_CppLocale;
};

} // namespace managedtest
