// A locale whose decimal point is a comma, for the tests that show numbers
// are read and written in the "C" locale whatever locale the process set.
#ifndef QV_DECIMAL_COMMA_LOCALE_H
#define QV_DECIMAL_COMMA_LOCALE_H

#include <clocale>
#include <locale>
#include <stdexcept>
#include <string>

namespace QvTest {

// What a test that needs the locale says when it skips. The test scripts
// install de_DE.UTF-8, so on a machine they set up no test skips.
inline constexpr const char *kNoDecimalCommaLocale =
    "no locale with a decimal comma on this machine";

// Numbers as a German host writes them: 1.234,5.
class CommaNumpunct : public std::numpunct<char> {
protected:
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    std::string do_grouping() const override { return "\3"; }
};

// Sets the first locale with a decimal comma the machine has (glibc's and
// Windows' names) for the lifetime of the object, as the C library's locale
// and as the C++ global locale (std::locale::global, as a host would), then
// the locales the process had before (even when an assertion ends the test
// early). Where the C++ library knows no locale by that name (mingw's knows
// only "C"), the C++ global locale is the classic one with German numbers.
class DecimalCommaLocale {
public:
    DecimalCommaLocale() : m_saved(std::setlocale(LC_ALL, nullptr))
    {
        for (const char *name :
             {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8", "German_Germany.1252", "German"})
            if (std::setlocale(LC_ALL, name) && std::localeconv()->decimal_point[0] == ',') {
                m_set = true;
                std::locale::global(CppLocale(name));
                // A named C++ locale set the C one as well; an unnamed one
                // left it as set above.
                return;
            }
        std::setlocale(LC_ALL, m_saved.c_str());
    }
    ~DecimalCommaLocale()
    {
        if (m_set)
            std::locale::global(m_savedGlobal);
        std::setlocale(LC_ALL, m_saved.c_str());
    }
    DecimalCommaLocale(const DecimalCommaLocale &) = delete;
    DecimalCommaLocale &operator=(const DecimalCommaLocale &) = delete;

    // False where the machine has none of them: the test has nothing to show.
    bool IsSet() const { return m_set; }

private:
    static std::locale CppLocale(const char *name)
    {
        try {
            return std::locale(name);
        } catch (const std::runtime_error &) {
            return std::locale(std::locale::classic(), new CommaNumpunct);
        }
    }

    std::string m_saved;
    std::locale m_savedGlobal;
    bool m_set = false;
};

} // namespace QvTest

#endif
