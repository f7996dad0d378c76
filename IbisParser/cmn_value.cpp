/*
 * cmn_value.cpp - IBIS numbers with scale letters, table-column values,
 * unsigned and double readers, bounded keyword and file-name fields, the
 * reserved-word test, case conversion and the R/L/C section tokenizer.
 */
#include <limits.h>
#include <math.h>
#include <stdint.h>
#include <string.h>

#include "cmn.h"
#include "cmn_chars.h"
#include "errlog.h"
#include "parse_state.h"

namespace {

/* Longest text a field message reports as kept: the message, its text
 * embedded, stays within the log's message buffer. */
const unsigned int kMaxReportedLength = 2176;
/* Characters a file-name field keeps. */
const size_t kMaxFilename = CMN_PATH_SIZE - 1;

/* IBIS scale letters, case-sensitive (M mega, m milli), searched in order. */
struct Scale {
    char cLetter;
    double dFactor;
};
const Scale Scales[] = {
    {'T', 1e12}, {'G', 1e9},  {'M', 1e6},   {'k', 1e3},   {'m', 1e-3},
    {'u', 1e-6}, {'n', 1e-9}, {'p', 1e-12}, {'f', 1e-15},
};

const char *const ReservedWords[] = {"GND", "NC", "POWER", "CIRCUITCALL", "NA", ""};

/* The row of a scale letter, or null: a lookup by character, since most
 * table values end in a unit or scale letter. */
const Scale *s_FindScale(char c)
{
    static const Scale *s_byLetter[128];
    static const bool s_bFilled = [] {
        for (const Scale &scale : Scales)
            if (s_byLetter[static_cast<unsigned char>(scale.cLetter)] == nullptr)
                s_byLetter[static_cast<unsigned char>(scale.cLetter)] = &scale;
        return true;
    }();
    (void)s_bFilled;
    const unsigned char u = static_cast<unsigned char>(c);
    return u < 128 ? s_byLetter[u] : nullptr;
}

bool s_HasDigit(const char *p)
{
    for (; *p != '\0'; ++p)
        if (CMN_IsDigitC(*p))
            return true;
    return false;
}

/* The base-10 unsigned conversion over 32 bits, as strtoul gives it where
 * unsigned long has 32 bits: leading whitespace and a sign are accepted, a
 * minus sign negates modulo 2^32, and a number beyond the range reads as the
 * largest value (not as its low bits, which would turn 4294967297 into 1).
 * Every build thus reads the same text as the same value. */
unsigned int s_StrToU32(const char *szText, char **ppEnd)
{
    const char *p = szText;
    while (CMN_IsSpaceC(*p))
        ++p;
    const bool bNegative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;
    *ppEnd = const_cast<char *>(szText);
    if (!CMN_IsDigitC(*p))
        return 0;
    bool bOutOfRange = false;
    unsigned int uValue = 0;
    for (; CMN_IsDigitC(*p); ++p) {
        const unsigned int uDigit = static_cast<unsigned int>(*p - '0');
        if (uValue > (UINT_MAX - uDigit) / 10)
            bOutOfRange = true;
        else
            uValue = uValue * 10 + uDigit;
    }
    *ppEnd = const_cast<char *>(p);
    if (bOutOfRange)
        return UINT_MAX;
    return bNegative ? 0u - uValue : uValue;
}

/* ---- decimal numbers ---- */

/* The powers of ten that a double holds exactly. */
const double s_ExactPowersOf10[] = {
    1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22,
};
const int kMaxExactPower = 22;
/* Digits whose value always fits 64 bits; the value must also stay below
 * 2^53 to be held exactly by a double. */
const int kMaxMantissaDigits = 19;
const uint64_t kMaxExactMantissa = uint64_t(1) << 53;
/* Exponent digits read by the short path; longer exponents go to strtod. */
const int kMaxExponentDigits = 4;

/* Reads the digits at p into *puValue and returns the position after them.
 * The value is exact while the digits counted from the number's start stay
 * within kMaxMantissaDigits; beyond that it wraps (well defined for an
 * unsigned type), and the caller, which counts the digits, does not use it. */
const char *s_ReadDigits(const char *p, uint64_t *puValue)
{
    uint64_t uValue = *puValue;
    for (; CMN_IsDigitC(*p); ++p)
        uValue = uValue * 10 + static_cast<uint64_t>(*p - '0');
    *puValue = uValue;
    return p;
}

/* The exponent part "e[sign]digits" at p, if there is one: adds it to
 * *piExp10 and returns the position after it; p itself when p holds no
 * complete exponent (strtod then stops before the 'e' as well). Null for an
 * exponent too long for this path. */
const char *s_ReadExponent(const char *p, int *piExp10)
{
    if (*p != 'e' && *p != 'E')
        return p;
    const char *q = p + 1;
    const bool bNegative = *q == '-';
    if (*q == '-' || *q == '+')
        ++q;
    if (!CMN_IsDigitC(*q))
        return p;
    int iExp = 0;
    int nDigits = 0;
    for (; CMN_IsDigitC(*q); ++q) {
        if (++nDigits > kMaxExponentDigits)
            return nullptr;
        iExp = iExp * 10 + (*q - '0');
    }
    *piExp10 += bNegative ? -iExp : iExp;
    return q;
}

/* The short path of the number reader: a plain decimal number ([sign]
 * digits [. digits] [exponent]) whose digits make an integer below 2^53 and
 * whose power of ten is at most 22 either way. Such a number is one exact
 * integer times or divided by one exact power of ten, so the one rounding
 * of that operation gives the correctly rounded value, the value strtod
 * gives. false (nothing stored) for every other text, which strtod reads.
 * Inline: the value of every table column passes here, and the compiler's
 * own choice of what to inline where shifts with unrelated changes. */
inline bool s_ShortDecimal(const char *szText, double *pdValue, char **ppEnd)
{
    const char *p = szText;
    const bool bNegative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;
    /* A hexadecimal number ("0x1p3") is strtod's own. */
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X'))
        return false;
    uint64_t uMantissa = 0;
    const char *pWhole = p;
    p = s_ReadDigits(p, &uMantissa);
    long nDigits = p - pWhole;
    int iExp10 = 0;
    if (*p == '.') {
        const char *pFraction = p + 1;
        p = s_ReadDigits(pFraction, &uMantissa);
        nDigits += p - pFraction;
        iExp10 = -static_cast<int>(p - pFraction);
    }
    if (nDigits == 0 || nDigits > kMaxMantissaDigits || uMantissa >= kMaxExactMantissa)
        return false;
    p = s_ReadExponent(p, &iExp10);
    if (p == nullptr)
        return false;
    double dValue = static_cast<double>(uMantissa);
    if (uMantissa != 0) {
        if (iExp10 < -kMaxExactPower || iExp10 > kMaxExactPower)
            return false;
        if (iExp10 >= 0)
            dValue *= s_ExactPowersOf10[iExp10];
        else
            dValue /= s_ExactPowersOf10[-iExp10];
    }
    *pdValue = bNegative ? -dValue : dValue;
    *ppEnd = const_cast<char *>(p);
    return true;
}

/* CMN_strtod, through the short path where it applies: numbers of tables
 * are read once per column of every line. */
double s_ReadNumber(const char *szText, char **ppEnd)
{
    double dValue = 0.0;
    if (s_ShortDecimal(szText, &dValue, ppEnd))
        return dValue;
    return CMN_strtod(szText, ppEnd);
}

unsigned int s_Min(unsigned int a, unsigned int b)
{
    return a < b ? a : b;
}

/* ---- R/L/C tokenizer helpers ---- */

/* A word of the tokenizer is kept in a buffer of a whole input line; lines
 * reaching it hold at most 1023 characters, a longer word is cut there. */
const size_t kWordSize = 1024;

bool s_IsBlankOrTab(char c)
{
    return c == ' ' || c == '\t';
}

char *s_SkipBlanks(char *p)
{
    while (s_IsBlankOrTab(*p))
        ++p;
    return p;
}

char *s_TextEnd(char *p)
{
    return p + strlen(p);
}

/* Copies [pStart, pEnd) into szWord (kWordSize characters), cut to fit. */
void s_CopyWord(char *szWord, const char *pStart, const char *pEnd)
{
    size_t n = static_cast<size_t>(pEnd - pStart);
    if (n > kWordSize - 1)
        n = kWordSize - 1;
    CMN_strncpy(szWord, pStart, n);
}

struct TokenName {
    const char *szName;
    int iToken;
};
const TokenName s_TokenNames[] = {
    {"Len", CMN_TOK_LEN},
    {"R", CMN_TOK_R},
    {"C", CMN_TOK_C},
    {"L", CMN_TOK_L},
};

int s_TokenOfName(const char *szWord)
{
    for (const TokenName &name : s_TokenNames)
        if (strcmp(name.szName, szWord) == 0)
            return name.iToken;
    return CMN_TOK_ERROR;
}

/* Reads the value after "name =": an empty value is
 * MSG_CMN_NUMERICAL_VALUE_EXPECTED and 0.0; a value that is not a clean
 * number is MSG_CMN_ILLEGAL_NUMBER_FOUND, with what could be read (0.0 when
 * nothing could). Returns the position after the value. */
char *s_ReadTokenValue(char *p, double *pdValue)
{
    char *pStart = p;
    while (*p != '\0' && !s_IsBlankOrTab(*p) && *p != '/')
        ++p;
    if (p == pStart) {
        ERRLOG_LineErrorNew(MSG_CMN_NUMERICAL_VALUE_EXPECTED);
        *pdValue = 0.0;
        return p;
    }
    char szWord[kWordSize];
    s_CopyWord(szWord, pStart, p);
    double dValue = 0.0;
    if (CMN_Get_Value(szWord, &dValue) != 1)
        ERRLOG_LineErrorNew(MSG_CMN_ILLEGAL_NUMBER_FOUND, szWord);
    *pdValue = dValue;
    return p;
}

/* The end token: the next position is the end of the text. */
int s_EndToken(char *p, char **ppNext)
{
    *ppNext = s_TextEnd(p);
    return CMN_TOK_END;
}

} // namespace

extern "C" {

/* ---- numbers ----------------------------------------------------------- */

int CMN_Get_Value(const char *szText, double *pdValue)
{
    CMN_ASSERT(szText != nullptr);
    CMN_ASSERT(pdValue != nullptr);
    char *pEnd = nullptr;
    double dValue = s_ReadNumber(szText, &pEnd);
    if (pEnd == szText)
        return 0;
    if (*pEnd != '\0') {
        /* A scale letter multiplies; any other letter is a unit (V, A, Ohm,
         * s) and leaves the number as read; anything else is no number. */
        const Scale *pScale = s_FindScale(*pEnd);
        if (pScale != nullptr)
            dValue *= pScale->dFactor;
        else if (!CMN_IsAlphaC(*pEnd))
            return 0;
    }
    /* "nan", "inf", "infinity" (which strtod reads) and numbers beyond the
     * range of a double are no numbers: no check could use them, and their
     * printed forms differ between C libraries. */
    if (!isfinite(dValue))
        return 0;
    *pdValue = dValue;
    return *pEnd != '\0' && s_HasDigit(pEnd) ? 2 : 1;
}

int CMN_Get_ValueOrNA(const char *szText, double *pdValue, int *piNA)
{
    CMN_ASSERT(szText != nullptr);
    CMN_ASSERT(pdValue != nullptr);
    CMN_ASSERT(piNA != nullptr);
    /* Most values are numbers: only a text that starts as "NA" does is
     * compared with it. */
    if ((szText[0] == 'N' || szText[0] == 'n') && CMN_StrSameIC(szText, "NA")) {
        *pdValue = 0.0;
        *piNA = 1;
        return 1;
    }
    *piNA = 0;
    return CMN_Get_Value(szText, pdValue);
}

int CMN_GetColValue(const char *szText, const char *szQualifier, const char *szColumn,
                    double *pdValue, int *piState)
{
    return CMN_GetColValueReporting(szText, szQualifier, szColumn, MSG_CMN_INVALID_VALUE,
                                    MSG_CMN_SUSPICIOUS_VALUE_NUMERIC_SCALE, pdValue, piState);
}

int CMN_GetColValueReporting(const char *szText, const char *szQualifier, const char *szColumn,
                             int eInvalid, int eSuspicious, double *pdValue, int *piState)
{
    CMN_ASSERT(szQualifier != nullptr);
    CMN_ASSERT(szColumn != nullptr);
    CMN_ASSERT(pdValue != nullptr);
    CMN_ASSERT(piState != nullptr);
    *piState = 0;
    if (szText == nullptr)
        return 1;
    int bNA = 0;
    switch (CMN_Get_ValueOrNA(szText, pdValue, &bNA)) {
    case 0:
        ERRLOG_LineErrorNew(eInvalid, szColumn, szText);
        return 0;
    case 2:
        ERRLOG_LineWarnNew(eSuspicious, szColumn, szQualifier, szText);
        *piState = 1;
        return 1;
    default:
        *piState = bNA ? 2 : 1;
        return 1;
    }
}

int CMN_StrToUI(const char *szText, unsigned int *puiValue)
{
    CMN_ASSERT(szText != nullptr);
    CMN_ASSERT(puiValue != nullptr);
    if (szText[0] == '-')
        return 0;
    char *pEnd = nullptr;
    *puiValue = s_StrToU32(szText, &pEnd);
    if (pEnd == szText)
        return 0;
    return *pEnd != '\0' ? 2 : 1;
}

int CMN_StrToDbl(const char *szText, double *pdValue)
{
    CMN_ASSERT(szText != nullptr);
    CMN_ASSERT(pdValue != nullptr);
    char *pEnd = nullptr;
    *pdValue = s_ReadNumber(szText, &pEnd);
    if (pEnd == szText)
        return 0;
    return *pEnd != '\0' ? 2 : 1;
}

char *CMN_ultoa(unsigned long ulValue)
{
    /* Room for every value of the type (20 digits for 64 bits). */
    static char s_szDigits[24];
    snprintf(s_szDigits, sizeof s_szDigits, "%lu", ulValue);
    return s_szDigits;
}

/* ---- record fields ----------------------------------------------------- */

char *CMN_SetStr(char *szDest, const char *szText, unsigned int max, const char *szLabel)
{
    CMN_ASSERT(szDest != nullptr);
    CMN_ASSERT(szText != nullptr);
    CMN_ASSERT(szLabel != nullptr);
    CMN_ASSERT(max != 0);
    const size_t n = strlen(szText);
    size_t nCopy = max;
    if (n > max) {
        const unsigned int uKept = s_Min(max, kMaxReportedLength);
        ERRLOG_LineErrorNew(MSG_CMN_STRING_TOO_LONG_TRUNCATING_CHARACTERS, szLabel, szText, uKept);
        nCopy = uKept;
    } else if (n == 0) {
        ERRLOG_LineErrorNew(MSG_CMN_ZERO_LENGTH_VALUE_KEYWORD, szLabel);
    }
    return CMN_strncpy(szDest, szText, nCopy);
}

int CMN_SetKeywordStr(char *szDest, const char *szText, unsigned int max, const char *szLabel)
{
    CMN_ASSERT(szDest != nullptr);
    CMN_ASSERT(szLabel != nullptr);
    if (szDest[0] != '\0') {
        ERRLOG_LineErrorNew(MSG_CMN_DUPLICATE_KEYWORD, szLabel);
        return 0;
    }
    CMN_SetStr(szDest, szText, max, szLabel);
    return 1;
}

int CMN_SetFilenameStr(char *szDest, const char *szText, unsigned int max, const char *szLabel)
{
    CMN_ASSERT(szDest != nullptr);
    CMN_ASSERT(szText != nullptr);
    CMN_ASSERT(szLabel != nullptr);
    if (szDest[0] != '\0') {
        ERRLOG_LineErrorNew(MSG_CMN_DUPLICATE_KEYWORD, szLabel);
        return 0;
    }
    const size_t n = strlen(szText);
    if (n > max)
        ERRLOG_LineErrorNew(MSG_CMN_STRING_TOO_LONG_MAXIMUM_LENGTH, szLabel, szText,
                            s_Min(max, kMaxReportedLength));
    else if (n == 0)
        ERRLOG_LineErrorNew(MSG_CMN_ZERO_LENGTH_VALUE_KEYWORD, szLabel);
    /* A name longer than the maximum is reported but kept. */
    CMN_strncpy(szDest, szText, kMaxFilename);
    return 1;
}

void CMN_TestRequiredKeyword(const char *szKeyword, int bFound)
{
    CMN_ASSERT(szKeyword != nullptr);
    if (bFound)
        return;
    char szFile[PARSE_FILENAME_SIZE];
    PARSE_GetFileName(szFile);
    ERRLOG_ErrorNew(MSG_CMN_REQUIRED_KEYWORD_NOT_FOUND_FILE, szKeyword, szFile);
}

int CMN_ReservedWord(const char *szWord)
{
    CMN_ASSERT(szWord != nullptr);
    for (const char *const *pp = ReservedWords; **pp != '\0'; ++pp)
        if (CMN_StrSameIC(*pp, szWord))
            return 0;
    return 1;
}

int CMN_ReservedWordErr(const char *szWord)
{
    const int bNotReserved = CMN_ReservedWord(szWord);
    if (!bNotReserved)
        ERRLOG_LineErrorNew(MSG_CMN_ILLEGAL_USE_RESERVED_WORD, szWord);
    return bNotReserved;
}

void CMN_ConvertToLower(char *szText)
{
    CMN_ASSERT(szText != nullptr);
    for (; *szText != '\0'; ++szText)
        *szText = CMN_ToLowerC(*szText);
}

void CMN_ConvertToUpper(char *szText)
{
    CMN_ASSERT(szText != nullptr);
    for (; *szText != '\0'; ++szText)
        *szText = CMN_ToUpperC(*szText);
}

int CMN_AnyUpper(const char *szText)
{
    CMN_ASSERT(szText != nullptr);
    for (; *szText != '\0'; ++szText)
        if (CMN_IsUpperC(*szText))
            return 1;
    return 0;
}

/* ---- R/L/C section tokens ---------------------------------------------- */

int CMN_gettok(char *szLine, double *pdValue, char **ppNext)
{
    CMN_ASSERT(szLine != nullptr);
    CMN_ASSERT(pdValue != nullptr);
    CMN_ASSERT(ppNext != nullptr);
    char *p = s_SkipBlanks(szLine);
    if (*p == '\0')
        return s_EndToken(p, ppNext);
    if (*p == '/') {
        *ppNext = s_SkipBlanks(p + 1);
        return CMN_TOK_SLASH;
    }
    if (*p == '=') {
        *ppNext = s_SkipBlanks(p + 1);
        ERRLOG_LineErrorNew(MSG_CMN_UNEXPECTED_FOUND);
        return CMN_TOK_ERROR;
    }

    char *pStart = p;
    while (*p != '\0' && !s_IsBlankOrTab(*p) && *p != '=' && *p != '/')
        ++p;
    char szWord[kWordSize];
    s_CopyWord(szWord, pStart, p);
    const int iToken = s_TokenOfName(szWord);
    if (iToken == CMN_TOK_ERROR) {
        ERRLOG_LineErrorNew(MSG_CMN_UNEXPECTED_TOKEN_FOUND_R_L, szWord);
        *ppNext = p;
        return CMN_TOK_ERROR;
    }

    p = s_SkipBlanks(p);
    if (*p == '\0') {
        ERRLOG_LineErrorNew(MSG_CMN_PREMATURE_END_R_L_C);
        return s_EndToken(p, ppNext);
    }
    if (*p != '=') {
        ERRLOG_LineErrorNew(MSG_CMN_ERROR_PARSING_R_L_C);
        char *pSlash = strchr(p, '/');
        *ppNext = pSlash != nullptr ? pSlash + 1 : s_TextEnd(p);
        return CMN_TOK_ERROR;
    }
    p = s_SkipBlanks(p + 1);
    if (*p == '\0') {
        ERRLOG_LineErrorNew(MSG_CMN_PREMATURE_END_R_L_C);
        return s_EndToken(p, ppNext);
    }
    p = s_ReadTokenValue(p, pdValue);
    *ppNext = s_SkipBlanks(p);
    return iToken;
}

} /* extern "C" */
