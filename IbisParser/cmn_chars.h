/*
 * cmn_chars.h - character classes of the text routines, as in the C locale
 * whatever locale the process has set. A character is taken as a byte:
 * bytes 0x80-0xFF are neither whitespace nor letters, and no lookup table is
 * indexed with a negative value.
 */
#ifndef QV_CMN_CHARS_H
#define QV_CMN_CHARS_H

/* Blank, tab, newline, vertical tab, form feed, carriage return. */
inline bool CMN_IsSpaceC(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

inline bool CMN_IsUpperC(char c)
{
    return c >= 'A' && c <= 'Z';
}

inline bool CMN_IsLowerC(char c)
{
    return c >= 'a' && c <= 'z';
}

inline bool CMN_IsAlphaC(char c)
{
    return CMN_IsUpperC(c) || CMN_IsLowerC(c);
}

inline bool CMN_IsDigitC(char c)
{
    return c >= '0' && c <= '9';
}

inline char CMN_ToUpperC(char c)
{
    return CMN_IsLowerC(c) ? static_cast<char>(c - 'a' + 'A') : c;
}

inline char CMN_ToLowerC(char c)
{
    return CMN_IsUpperC(c) ? static_cast<char>(c - 'A' + 'a') : c;
}

#endif /* QV_CMN_CHARS_H */
