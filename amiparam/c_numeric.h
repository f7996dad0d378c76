/*
 * c_numeric.h - numbers read and written as in the C locale, whatever locale
 * the process has set: a parameter string and an IBIS file always write
 * 1.5, never 1,5. The parser reads its numbers through it, and the checker's
 * text routines (which use the parser, never the other way round) read and
 * print theirs through it, so both follow one rule. The models write every
 * number of their messages (blocks and entry points) with NumberTextC, which
 * follows no locale at all, neither the C one nor the C++ global one.
 */
#ifndef QV_C_NUMERIC_H
#define QV_C_NUMERIC_H

#include <locale.h>
#include <stdlib.h>
#include <string.h>

#include <charconv>
#include <cmath>
#include <string>
#include <type_traits>

#ifdef _WIN32

/* This build's stdio and strtod take the decimal point from the locale of
 * the calling thread. While the process locale has another decimal point,
 * an object of this class switches this thread alone to the C numeric
 * locale for its lifetime. */
class CNumericScope {
public:
    CNumericScope()
    {
        const struct lconv *pConv = localeconv();
        if (pConv == nullptr || strcmp(pConv->decimal_point, ".") == 0)
            return;
        m_iOldConfig = _configthreadlocale(0);
        if (m_iOldConfig != _ENABLE_PER_THREAD_LOCALE)
            _configthreadlocale(_ENABLE_PER_THREAD_LOCALE);
        const char *szOld = setlocale(LC_NUMERIC, nullptr);
        strncpy(m_szOld, szOld ? szOld : "C", sizeof m_szOld - 1);
        setlocale(LC_NUMERIC, "C");
        m_bSwitched = true;
    }
    ~CNumericScope()
    {
        if (!m_bSwitched)
            return;
        setlocale(LC_NUMERIC, m_szOld);
        if (m_iOldConfig == _DISABLE_PER_THREAD_LOCALE)
            _configthreadlocale(_DISABLE_PER_THREAD_LOCALE);
    }
    CNumericScope(const CNumericScope &) = delete;
    CNumericScope &operator=(const CNumericScope &) = delete;

private:
    bool m_bSwitched = false;
    int m_iOldConfig = 0;
    char m_szOld[256] = "";
};

inline double StrtodC(const char *szText, char **ppEnd)
{
    CNumericScope cNumeric;
    return strtod(szText, ppEnd);
}

#else

/* The C locale, made once; null when it cannot be made, and the process's
 * own locale (C unless a program set another) is used then. */
inline locale_t CLocale()
{
    static const locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return loc;
}

inline double StrtodC(const char *szText, char **ppEnd)
{
    const locale_t loc = CLocale();
    return loc ? strtod_l(szText, ppEnd, loc) : strtod(szText, ppEnd);
}

#endif

/* ---- numbers of the models' messages ------------------------------------ */

/* "nan", "inf" or "-inf" for a value that is not finite, else null: the
 * same words on every platform (C libraries differ in theirs). */
inline const char *NonFiniteText(double value)
{
    if (std::isnan(value))
        return "nan";
    if (std::isinf(value))
        return value < 0.0 ? "-inf" : "inf";
    return nullptr;
}

/* std::to_chars writes as printf does in the C locale and reads no locale,
 * so these texts are the same under any locale a host sets and on every
 * platform (printf's exponent digits differ between C libraries). 40
 * characters hold any double in either form below. */

/* The shortest text that reads back as the same double ("16", "15.5",
 * "-0.5", "1e+20"). */
inline std::string NumberTextC(double value)
{
    if (const char *szWord = NonFiniteText(value))
        return szWord;
    char text[40];
    const std::to_chars_result r = std::to_chars(text, text + sizeof text, value);
    return std::string(text, r.ptr);
}

/* As printf's "%.*g" with this many significant digits ("1.5708",
 * "3.753e+14"). */
inline std::string NumberTextC(double value, int digits)
{
    if (const char *szWord = NonFiniteText(value))
        return szWord;
    char text[40];
    const std::to_chars_result r =
        std::to_chars(text, text + sizeof text, value, std::chars_format::general, digits);
    return std::string(text, r.ptr);
}

/* A whole number in plain decimals, no grouping. */
template <typename Int, typename std::enable_if<std::is_integral<Int>::value, int>::type = 0>
inline std::string NumberTextC(Int value)
{
    char text[24];
    const std::to_chars_result r = std::to_chars(text, text + sizeof text, value);
    return std::string(text, r.ptr);
}

#endif
