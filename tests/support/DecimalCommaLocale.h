// A locale whose decimal point is a comma, for the tests that show numbers
// are read and written in the "C" locale whatever locale the process set.
#ifndef QV_DECIMAL_COMMA_LOCALE_H
#define QV_DECIMAL_COMMA_LOCALE_H

#include <clocale>
#include <string>

namespace QvTest {

// What a test that needs the locale says when it skips. The test scripts
// install de_DE.UTF-8, so on a machine they set up no test skips.
inline constexpr const char *kNoDecimalCommaLocale =
    "no locale with a decimal comma on this machine";

// Sets the first locale with a decimal comma the machine has (glibc's and
// Windows' names) for the lifetime of the object, then the locale the process
// had before (even when an assertion ends the test early).
class DecimalCommaLocale {
public:
    DecimalCommaLocale() : m_saved(std::setlocale(LC_ALL, nullptr))
    {
        for (const char *name :
             {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8", "German_Germany.1252", "German"})
            if (std::setlocale(LC_ALL, name) && std::localeconv()->decimal_point[0] == ',') {
                m_set = true;
                return;
            }
        std::setlocale(LC_ALL, m_saved.c_str());
    }
    ~DecimalCommaLocale() { std::setlocale(LC_ALL, m_saved.c_str()); }
    DecimalCommaLocale(const DecimalCommaLocale &) = delete;
    DecimalCommaLocale &operator=(const DecimalCommaLocale &) = delete;

    // False where the machine has none of them: the test has nothing to show.
    bool IsSet() const { return m_set; }

private:
    std::string m_saved;
    bool m_set = false;
};

} // namespace QvTest

#endif
