/*
 * cmn.h - text utilities: allocation that reports failure through the
 * message log, string copies, case-insensitive comparison, cursor routines,
 * the argument splitter, IBIS numbers, record-field setters, the opening of
 * IBIS-family files, the line readers, the version pre-scan and the R/L/C
 * token reader.
 *
 * Conventions: results are 1 for success and 0 for failure unless a routine
 * says otherwise. A null pointer where a text, a cursor or an output is
 * required is a caller error: the routine prints "<file>:<line>:assertion
 * failed." on standard output and stops the process. Input text never
 * reaches such a check.
 *
 * Characters are classified as in the C locale whatever locale the process
 * has set: whitespace is blank, tab, newline, vertical tab, form feed and
 * carriage return; case folding maps a-z only; bytes 0x80-0xFF are neither
 * whitespace nor letters. Numbers are read in the C locale.
 *
 * Linkage: every function and variable declared here has C linkage (see
 * errlog.h).
 */
#ifndef QV_CMN_H
#define QV_CMN_H

#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif

/* ---- internal consistency checks -------------------------------------- */

/* Prints "%s:%d:assertion failed.\n" (source name, line) on standard output,
 * flushes it and aborts. For broken caller preconditions only. */
#if defined(__GNUC__)
__attribute__((noreturn))
#endif
void CMN_AssertFailed(const char *szFile, int iLine);

#define CMN_ASSERT(cond) ((cond) ? (void)0 : CMN_AssertFailed(CMN_HERE_FILE, __LINE__))

/* ---- a secret of the process ------------------------------------------ */

/* Two words that no input can know or foresee, drawn afresh at each call:
 * from the system's random source where it serves, mixed with the clocks,
 * the process number and the addresses the system placed the process at,
 * so that two processes differ even where that source fails. The key of
 * the hash of every table whose keys come from a file. */
void CMN_DrawSecret(uint64_t *pWord0, uint64_t *pWord1);

/* ---- memory ------------------------------------------------------------ */

/* ppBlock is the address of the caller's pointer (any object pointer type),
 * e.g. CMN_malloc(&pNode, sizeof *pNode). */

/* Stores a zero-filled block of n bytes (n > 0); on failure stores null, logs
 * MSG_CMN_MEMORY_ALLOCATION_FAILED_REQUEST and returns 0. */
int CMN_malloc(void *ppBlock, size_t n);
/* Logs MSG_CMN_MEMORY_ALLOCATION_FAILED_REQUEST for an allocation of unknown
 * size (0): what a failed allocation of a standard container reports
 * (CMN_AllocationBoundary). */
void CMN_ReportFailedAllocation(void);
/* Resizes the block as realloc does (null: a fresh block; the added part is
 * not cleared); on failure stores null (the old block is not freed), logs
 * MSG_CMN_MEMORY_REALLOCATION_FAILED_REQUEST and returns 0. */
int CMN_realloc(void *ppBlock, size_t n);
/* Frees a non-null block. */
void CMN_free(void *pBlock);
/* Frees the caller's non-null block and sets the caller's pointer to null. */
void CMN_freeSetNull(void *ppBlock);

/* ---- strings ----------------------------------------------------------- */

/* Copies at most n characters as strncpy does and always writes a terminator
 * at index n: the destination holds n + 1 characters. Returns szDest. */
char *CMN_strncpy(char *szDest, const char *szSrc, size_t n);
/* Heap copy of the text (null for null); on failure
 * MSG_CMN_UNABLE_ALLOCATE_MEMORY and null. */
char *CMN_StrMake(const char *szText);
/* Zero-filled heap block of n + 1 characters holding the first n characters
 * of the source (fewer when it ends earlier); null on failure or for a
 * negative n, silently. */
char *CMN_StrMakeN(const char *szSrc, int n);
/* 1 when the texts are equal ignoring case. */
int CMN_StrSameIC(const char *sz1, const char *sz2);
/* 1 when the first n (> 0) characters are equal ignoring case, a text that
 * ends within them ending at the same place in the other. */
int CMN_StrSameICn(const char *sz1, const char *sz2, size_t n);
/* Replaces every blank of szText by '_' in place, then CMN_StrSameIC. */
int CMN_MatchKeyword(const char *szKeyword, char *szText);

/* Non-zero when the character (taken as a signed 8-bit value) is whitespace. */
int CMN_IsWhitespace(int c);
/* Moves the cursor past whitespace. */
void CMN_EatWhitespace(char **ppCursor);
/* Moves the cursor past the next ']' and the whitespace after it: 1; the
 * text ends first: cursor on the terminator, 0. */
int CMN_EatKeyword(char **ppCursor);
/* Moves the cursor to the next whitespace character or the end. */
void CMN_EatNonWhitespace(char **ppCursor);
/* Trims trailing whitespace in place; the first character is never touched. */
void CMN_TerminateEnd(char *szText);

/* Tokens of one line: the first iMaxArgs are copied into ppArgs (heap copies
 * owned by the record until CMN_ArgFree, unused slots null); iCount counts
 * every token of the line. */
typedef struct CMN_ARGS {
    int iMaxArgs;
    int iStored;
    int iCount;
    char **ppArgs;
} CMN_ARGS;

/* Splits the line at whitespace; a non-zero cSeparator also ends a token and
 * is a one-character token of its own. 1, or 0 after
 * MSG_CMN_UNABLE_ALLOCATE_MEMORY when an allocation fails: then every word
 * copied so far and the slot array are released (ppArgs null, iStored 0), and
 * there is nothing to free. With iMaxArgs <= 0 no slot array is made. */
int CMN_ArgParsePlus(const char *szLine, int iMaxArgs, char cSeparator, CMN_ARGS *pArgs);
int CMN_ArgParse(const char *szLine, int iMaxArgs, CMN_ARGS *pArgs);
/* Frees the stored tokens and the slot array (fields are left as they are). */
void CMN_ArgFree(CMN_ARGS *pArgs);

/* ---- numbers ----------------------------------------------------------- */

/* strtod, strtoul and vsnprintf in the C locale, whatever locale the
 * process has set (numbers read and written with a '.' decimal point). */
double CMN_strtod(const char *szText, char **ppEnd);
unsigned long CMN_strtoul(const char *szText, char **ppEnd, int base);
int CMN_vsnprintf(char *szBuf, size_t size, const char *szFormat, va_list args);

/* IBIS number with an optional scale letter (T G M k m u n p f) or unit:
 * 0 no number (value untouched), 1 a number, 2 a number followed by a
 * suffix that holds a digit. */
int CMN_Get_Value(const char *szText, double *pdValue);
/* As CMN_Get_Value; "NA" in any case gives 0.0, *piNA = 1 and 1. */
int CMN_Get_ValueOrNA(const char *szText, double *pdValue, int *piNA);
/* A table column value. *piState: 0 absent (null text), 1 number, 2 NA. An
 * invalid text logs MSG_CMN_INVALID_VALUE and gives 0; a number with a digit
 * in its suffix logs MSG_CMN_SUSPICIOUS_VALUE_NUMERIC_SCALE and gives 1. */
int CMN_GetColValue(const char *szText, const char *szQualifier, const char *szColumn,
                    double *pdValue, int *piState);
/* CMN_GetColValue with a table's own messages in place of
 * MSG_CMN_INVALID_VALUE and MSG_CMN_SUSPICIOUS_VALUE_NUMERIC_SCALE: eInvalid
 * is raised with the column and the text, eSuspicious with the column, the
 * qualifier and the text (a message's format may take only the leading ones). */
int CMN_GetColValueReporting(const char *szText, const char *szQualifier, const char *szColumn,
                             int eInvalid, int eSuspicious, double *pdValue, int *piState);
/* Unsigned base-10 number: 0 (leading '-' or none), 1, or 2 (text after). */
int CMN_StrToUI(const char *szText, unsigned int *puiValue);
/* Double: 0 (none), 1, or 2 (text after). */
int CMN_StrToDbl(const char *szText, double *pdValue);
/* Decimal text of the value in a static buffer overwritten by each call. */
char *CMN_ultoa(unsigned long ulValue);

/* ---- record fields ----------------------------------------------------- */

/* Copies szText into szDest (max + 1 characters): too long:
 * MSG_CMN_STRING_TOO_LONG_TRUNCATING_CHARACTERS and the first max characters
 * kept; empty: MSG_CMN_ZERO_LENGTH_VALUE_KEYWORD. */
char *CMN_SetStr(char *szDest, const char *szText, unsigned int max, const char *szLabel);
/* A destination already holding text: MSG_CMN_DUPLICATE_KEYWORD and 0,
 * unchanged; otherwise CMN_SetStr and 1. */
int CMN_SetKeywordStr(char *szDest, const char *szText, unsigned int max, const char *szLabel);
/* As CMN_SetKeywordStr for a file name in a CMN_PATH_SIZE buffer: too long
 * logs MSG_CMN_STRING_TOO_LONG_MAXIMUM_LENGTH but up to 1024 characters are
 * kept. */
int CMN_SetFilenameStr(char *szDest, const char *szText, unsigned int max, const char *szLabel);
/* MSG_CMN_REQUIRED_KEYWORD_NOT_FOUND_FILE naming the file being parsed when
 * bFound is 0. */
void CMN_TestRequiredKeyword(const char *szKeyword, int bFound);
/* 0 when the word is GND, NC, POWER, CIRCUITCALL or NA (any case), else 1. */
int CMN_ReservedWord(const char *szWord);
/* As CMN_ReservedWord; a reserved word also logs
 * MSG_CMN_ILLEGAL_USE_RESERVED_WORD. */
int CMN_ReservedWordErr(const char *szWord);
void CMN_ConvertToLower(char *szText);
void CMN_ConvertToUpper(char *szText);
/* 1 when the text holds a letter A-Z. */
int CMN_AnyUpper(const char *szText);

/* ---- files and lines --------------------------------------------------- */

/* File types of the checker: CMN_OpenFile, CMN_getIbisVer and PARSE. */
enum {
    FILE_IBS = 1, /* component file, .ibs */
    FILE_PKG = 2, /* package file, .pkg */
    FILE_EBD = 3, /* board file, .ebd */
    FILE_AMI = 4  /* algorithmic-model parameter file, .ami */
};

/* A path or name buffer: 1024 characters and the terminator. */
#define CMN_PATH_SIZE 1025

/* Directory part (with its separator) of the last name CMN_OpenFile was
 * given with a directory; empty at load. */
extern char gsFilePath_ibs[CMN_PATH_SIZE];
/* Non-zero switches off the illegal-character check of the line readers. */
extern int gbAllowAnyCharacter;

/* Opens an IBIS-family file for reading. The base name (default extension
 * added, case as given) goes to szBaseName (CMN_PATH_SIZE characters); a name
 * with a directory sets gsFilePath_ibs, a name without one is opened in
 * gsFilePath_ibs. Tries the path as given, in lower case, then in upper case.
 * 1 with *ppFile open; 0 after an error: a name without its type's extension
 * (MSG_CMN_FILE_NAME_REQUIRES_IBS_EXTENSION and the other types' like it),
 * MSG_CMN_UNABLE_APPEND_FILENAME_EXTENSION, MSG_CMN_UNABLE_ASSEMBLE_FILENAME
 * or MSG_CMN_UNABLE_OPEN_FILE. */
int CMN_OpenFile(const char *szName, int type, FILE **ppFile, char *szBaseName);
/* fopen; the Windows build opens in binary mode. */
FILE *CMN_fopen(const char *szPath, const char *szMode);
/* Copies gsFilePath_ibs into szBuf (CMN_PATH_SIZE characters). */
char *CMN_GetIbsPath(char *szBuf);
/* Text after the last path separator (the Windows build also cuts the
 * extension in place). */
char *CMN_getBasename(char *szPath);

/* Reads one line into szBuf (at most size - 1 characters, the rest of a
 * longer line dropped); LF and CR LF end a line and are stored as one LF
 * where room remains; illegal characters log
 * MSG_CMN_FOUND_ILLEGAL_CHARACTER_CODE and become blanks. Null at the end of
 * the file. */
char *CMN_GetLine(char *szBuf, unsigned int size, FILE *fp);
/* As CMN_GetLine without a limit: a new heap text (caller frees) and in
 * *puLength its length plus one. Null at the end of the file. */
char *CMN_GetInfiniteLine(unsigned int *puLength, FILE *fp);
/* Sets gbAllowAnyCharacter to the flag reduced to 0 or 1 and returns it. */
int CMN_AllowAnyCharacter(int flag);

/* IBIS version digit 1-5 of the file's [IBIS Ver] line, or 0; adds the lines
 * read to *pulLines. */
int CMN_getIbisVer(const char *szPath, unsigned long *pulLines, int type);

/* Tokens of CMN_gettok. */
enum {
    CMN_TOK_ERROR = 0,
    CMN_TOK_LEN = 1,
    CMN_TOK_R = 2,
    CMN_TOK_C = 3,
    CMN_TOK_L = 4,
    CMN_TOK_SLASH = 5,
    CMN_TOK_END = 6
};

/* One token of an R/L/C section line ("Len=0 L=1.2nH C=0.5pF R=0.1 /"): a
 * name with its value in *pdValue, a slash, the end, or an error after one of
 * the R/L/C line errors (MSG_CMN_UNEXPECTED_FOUND to
 * MSG_CMN_NUMERICAL_VALUE_EXPECTED in the message list). *ppNext receives
 * where the next call starts. */
int CMN_gettok(char *szLine, double *pdValue, char **ppNext);

#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
#include <new>
#include <type_traits>

/* The printed name of a source file is the part of its __FILE__ path from
 * its folder "IbisParser/" on (the base name when the path has no such
 * folder); a site names its own file with CMN_HERE_FILE, below. Where that
 * name starts within szFile: the last "IbisParser" followed by a path
 * separator ('/' or '\\'), else the character after the last separator.
 * A constant expression for a string literal, so that a reporting site
 * costs the same whatever the path the tree was built at. */
constexpr size_t CMN_SourceNameOffset(const char *szFile)
{
    constexpr char kFolder[] = "IbisParser";
    size_t nFolder = static_cast<size_t>(-1);
    size_t nBase = 0;
    for (size_t i = 0; szFile[i] != '\0'; ++i) {
        size_t k = 0;
        while (kFolder[k] != '\0' && szFile[i + k] == kFolder[k])
            ++k;
        const char cAfter = kFolder[k] == '\0' ? szFile[i + k] : '\0';
        if (cAfter == '/' || cAfter == '\\')
            nFolder = i;
        if (szFile[i] == '/' || szFile[i] == '\\')
            nBase = i + 1;
    }
    return nFolder != static_cast<size_t>(-1) ? nFolder : nBase;
}

/* The printed name of the source file it stands in, fixed at compile time. */
#define CMN_HERE_FILE                                                                              \
    (&__FILE__[std::integral_constant<size_t, CMN_SourceNameOffset(__FILE__)>::value])

/* Memory at the checker's entry points (INIT, PARSE, TEST, FINI): records
 * come from CMN_malloc, which logs MSG_CMN_MEMORY_ALLOCATION_FAILED_REQUEST
 * when it fails; the indexes and checks use standard containers, whose
 * failure (std::bad_alloc) ends the entry point here with the same error and
 * the entry point's failure result, so exhausted memory never stops the
 * process. The size of the failed request is not known there and is given as
 * 0 (CMN_ReportFailedAllocation). */
template <typename R, typename F>
R CMN_AllocationBoundary(R failed, F body)
{
    try {
        return body();
    } catch (const std::bad_alloc &) {
        CMN_ReportFailedAllocation();
        return failed;
    }
}

/* Keeps a global's value while a nested read or check changes it, and puts
 * it back when the guard goes, however its scope is left; given a value, it
 * sets the global to that meanwhile. For the process-wide reading state
 * that a check re-enters the reader with (the file version, the reader's
 * switches). */
template <typename T>
class CMN_SavedGlobal {
public:
    explicit CMN_SavedGlobal(T &global) : m_global(global), m_saved(global) {}
    CMN_SavedGlobal(T &global, T value) : m_global(global), m_saved(global) { global = value; }
    ~CMN_SavedGlobal() { m_global = m_saved; }
    CMN_SavedGlobal(const CMN_SavedGlobal &) = delete;
    CMN_SavedGlobal &operator=(const CMN_SavedGlobal &) = delete;

private:
    T &m_global;
    T m_saved;
};

/* The same for the opener's directory, gsFilePath_ibs, which a name with a
 * directory moves; given a directory, the guard sets it meanwhile. */
class CMN_SavedIbsPath {
public:
    CMN_SavedIbsPath() { CMN_strncpy(m_szSaved, gsFilePath_ibs, CMN_PATH_SIZE - 1); }
    explicit CMN_SavedIbsPath(const char *szDir) : CMN_SavedIbsPath()
    {
        CMN_strncpy(gsFilePath_ibs, szDir, CMN_PATH_SIZE - 1);
    }
    ~CMN_SavedIbsPath() { CMN_strncpy(gsFilePath_ibs, m_szSaved, CMN_PATH_SIZE - 1); }
    CMN_SavedIbsPath(const CMN_SavedIbsPath &) = delete;
    CMN_SavedIbsPath &operator=(const CMN_SavedIbsPath &) = delete;

private:
    char m_szSaved[CMN_PATH_SIZE];
};
#endif

#endif /* QV_CMN_H */
