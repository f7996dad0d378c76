/*
 * c_numeric.h - numbers read and written as in the C locale, whatever locale
 * the process has set: a parameter string and an IBIS file always write
 * 1.5, never 1,5. The parser reads its numbers through it, and the checker's
 * text routines (which use the parser, never the other way round) read and
 * print theirs through it, so both follow one rule.
 */
#ifndef QV_C_NUMERIC_H
#define QV_C_NUMERIC_H

#include <locale.h>
#include <stdlib.h>
#include <string.h>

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

#endif
