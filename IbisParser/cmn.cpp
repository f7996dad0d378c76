/*
 * cmn.cpp - allocation, string copies and comparison, cursor routines, the
 * argument splitter, the consistency-check stop, the C-locale number
 * conversions the other cmn files and the log use, the messages of the
 * parameter-tree parser's failed allocations, and the secret of the process
 * that keys the hash of the checker's tables.
 */
#include "cmn.h"

#include <locale.h>
#include <stdlib.h>
#include <string.h>
#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <unistd.h>
#endif

#include <chrono>
#include <random>

#include "ami.h"
#include "c_numeric.h"
#include "cmn_chars.h"
#include "errlog.h"

namespace {

void s_BugAlloc(int iLine)
{
    ERRLOG_BugNew(MSG_CMN_UNABLE_ALLOCATE_MEMORY, CMN_HERE_FILE, iLine);
}

void s_LoadPointer(const void *ppBlock, void **ppOut)
{
    memcpy(ppOut, ppBlock, sizeof *ppOut);
}

void s_StorePointer(void *ppBlock, void *pValue)
{
    memcpy(ppBlock, &pValue, sizeof pValue);
}

/* A step of splitmix64: mixes every bit of the state into the result. */
uint64_t s_Mix(uint64_t *pState)
{
    uint64_t z = (*pState += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

const char *s_SkipWhitespace(const char *p)
{
    while (CMN_IsWhitespace(*p))
        ++p;
    return p;
}

/* A token of the argument splitter ends at a blank, a tab, the separator or
 * the end of the line; newlines and carriage returns do not end it. */
bool s_EndsToken(char c, char cSeparator)
{
    return c == '\0' || c == ' ' || c == '\t' || (cSeparator != '\0' && c == cSeparator);
}

const char *s_TokenEnd(const char *p, char cSeparator)
{
    if (cSeparator != '\0' && *p == cSeparator)
        return p + 1;
    while (!s_EndsToken(*p, cSeparator))
        ++p;
    return p;
}

/* Stores a heap copy of [pStart, pEnd) in the next slot; 0 on failure. */
int s_StoreToken(CMN_ARGS *pArgs, const char *pStart, const char *pEnd)
{
    const size_t n = static_cast<size_t>(pEnd - pStart);
    char *szToken = nullptr;
    if (!CMN_malloc(&szToken, n + 1)) {
        s_BugAlloc(__LINE__);
        return 0;
    }
    CMN_strncpy(szToken, pStart, n);
    pArgs->ppArgs[pArgs->iStored++] = szToken;
    return 1;
}

} // namespace

/* ---- C-locale conversions ---------------------------------------------- */

extern "C" double CMN_strtod(const char *szText, char **ppEnd)
{
    return StrtodC(szText, ppEnd);
}

#ifdef _WIN32

extern "C" unsigned long CMN_strtoul(const char *szText, char **ppEnd, int base)
{
    CNumericScope cNumeric;
    return strtoul(szText, ppEnd, base);
}

extern "C" int CMN_vsnprintf(char *szBuf, size_t size, const char *szFormat, va_list args)
{
    CNumericScope cNumeric;
    return vsnprintf(szBuf, size, szFormat, args);
}

#else

extern "C" unsigned long CMN_strtoul(const char *szText, char **ppEnd, int base)
{
    locale_t loc = CLocale();
    return loc ? strtoul_l(szText, ppEnd, base, loc) : strtoul(szText, ppEnd, base);
}

extern "C" int CMN_vsnprintf(char *szBuf, size_t size, const char *szFormat, va_list args)
{
    locale_t loc = CLocale();
    locale_t old = loc ? uselocale(loc) : static_cast<locale_t>(nullptr);
    const int n = vsnprintf(szBuf, size, szFormat, args);
    if (loc)
        uselocale(old);
    return n;
}

#endif

extern "C" {

/* ---- consistency checks ------------------------------------------------ */

void CMN_AssertFailed(const char *szFile, int iLine)
{
    printf("%s:%d:assertion failed.\n", szFile, iLine);
    fflush(stdout);
    abort();
}

/* ---- a secret of the process ------------------------------------------ */

void CMN_DrawSecret(uint64_t *pWord0, uint64_t *pWord1)
{
    CMN_ASSERT(pWord0 != nullptr && pWord1 != nullptr);
    uint64_t words[2] = {0, 0};
    try {
        std::random_device device;
        for (uint64_t &word : words)
            word = (static_cast<uint64_t>(device()) << 32) ^ device();
    } catch (...) {
        /* no random source: the other sources alone */
    }
#ifdef _WIN32
    const uint64_t uProcess = static_cast<uint64_t>(GetCurrentProcessId());
#else
    const uint64_t uProcess = static_cast<uint64_t>(getpid());
#endif
    const uint64_t sources[] = {
        static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()),
        static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()),
        uProcess,
        static_cast<uint64_t>(reinterpret_cast<uintptr_t>(&words)),
        static_cast<uint64_t>(reinterpret_cast<uintptr_t>(&s_Mix)),
    };
    uint64_t uState = 0;
    for (uint64_t uSource : sources) {
        uState ^= uSource;
        uState = s_Mix(&uState);
    }
    *pWord0 = words[0] ^ s_Mix(&uState);
    *pWord1 = words[1] ^ s_Mix(&uState);
}

/* ---- memory ------------------------------------------------------------ */

int CMN_malloc(void *ppBlock, size_t n)
{
    CMN_ASSERT(ppBlock != nullptr);
    CMN_ASSERT(n != 0);
    void *pBlock = calloc(n, 1);
    s_StorePointer(ppBlock, pBlock);
    if (pBlock == nullptr) {
        ERRLOG_ErrorNew(MSG_CMN_MEMORY_ALLOCATION_FAILED_REQUEST, static_cast<unsigned int>(n));
        return 0;
    }
    return 1;
}

void CMN_ReportFailedAllocation(void)
{
    ERRLOG_ErrorNew(MSG_CMN_MEMORY_ALLOCATION_FAILED_REQUEST, 0u);
}

int CMN_realloc(void *ppBlock, size_t n)
{
    CMN_ASSERT(ppBlock != nullptr);
    CMN_ASSERT(n != 0);
    void *pOld = nullptr;
    s_LoadPointer(ppBlock, &pOld);
    void *pNew = realloc(pOld, n);
    s_StorePointer(ppBlock, pNew);
    if (pNew == nullptr) {
        ERRLOG_ErrorNew(MSG_CMN_MEMORY_REALLOCATION_FAILED_REQUEST, static_cast<unsigned int>(n));
        return 0;
    }
    return 1;
}

void CMN_free(void *pBlock)
{
    CMN_ASSERT(pBlock != nullptr);
    free(pBlock);
}

void CMN_freeSetNull(void *ppBlock)
{
    CMN_ASSERT(ppBlock != nullptr);
    void *pBlock = nullptr;
    s_LoadPointer(ppBlock, &pBlock);
    CMN_free(pBlock);
    s_StorePointer(ppBlock, nullptr);
}

/* ---- strings ----------------------------------------------------------- */

char *CMN_strncpy(char *szDest, const char *szSrc, size_t n)
{
    CMN_ASSERT(szDest != nullptr);
    CMN_ASSERT(szSrc != nullptr);
    size_t i = 0;
    for (; i < n && szSrc[i] != '\0'; ++i)
        szDest[i] = szSrc[i];
    for (; i <= n; ++i)
        szDest[i] = '\0';
    return szDest;
}

char *CMN_StrMake(const char *szText)
{
    if (szText == nullptr)
        return nullptr;
    const size_t n = strlen(szText);
    char *szCopy = nullptr;
    if (!CMN_malloc(&szCopy, n + 1)) {
        s_BugAlloc(__LINE__);
        return nullptr;
    }
    memcpy(szCopy, szText, n);
    return szCopy;
}

char *CMN_StrMakeN(const char *szSrc, int n)
{
    CMN_ASSERT(szSrc != nullptr);
    /* A negative count is a length worked out from input gone wrong: no
     * block can hold it, so it fails like an allocation, silently. */
    if (n < 0)
        return nullptr;
    char *szCopy = static_cast<char *>(calloc(static_cast<size_t>(n) + 1, 1));
    if (szCopy == nullptr)
        return nullptr;
    for (int i = 0; i < n && szSrc[i] != '\0'; ++i)
        szCopy[i] = szSrc[i];
    return szCopy;
}

int CMN_StrSameIC(const char *sz1, const char *sz2)
{
    CMN_ASSERT(sz1 != nullptr);
    CMN_ASSERT(sz2 != nullptr);
    for (;; ++sz1, ++sz2) {
        if (CMN_ToUpperC(*sz1) != CMN_ToUpperC(*sz2))
            return 0;
        if (*sz1 == '\0')
            return 1;
    }
}

int CMN_StrSameICn(const char *sz1, const char *sz2, size_t n)
{
    CMN_ASSERT(sz1 != nullptr);
    CMN_ASSERT(sz2 != nullptr);
    CMN_ASSERT(n != 0);
    for (size_t i = 0; i < n; ++i) {
        if (CMN_ToUpperC(sz1[i]) != CMN_ToUpperC(sz2[i]))
            return 0;
        if (sz1[i] == '\0')
            return 1;
    }
    return 1;
}

int CMN_MatchKeyword(const char *szKeyword, char *szText)
{
    CMN_ASSERT(szKeyword != nullptr);
    CMN_ASSERT(szText != nullptr);
    for (char *p = szText; *p != '\0'; ++p)
        if (*p == ' ')
            *p = '_';
    return CMN_StrSameIC(szKeyword, szText);
}

/* ---- cursor routines ----------------------------------------------------
 * These routines were once bounded to 120 characters per call unless
 * gbAllowAnyLineLength was set. Input decides how long a run is (a line or a
 * parameter string may hold any number of blanks), so a longer run is
 * passed whole, exactly as with the switch set: the bound never stops or
 * cuts a scan. */

int CMN_IsWhitespace(int c)
{
    return CMN_IsSpaceC(static_cast<char>(c));
}

void CMN_EatWhitespace(char **ppCursor)
{
    CMN_ASSERT(ppCursor != nullptr);
    CMN_ASSERT(*ppCursor != nullptr);
    char *p = *ppCursor;
    while (CMN_IsWhitespace(*p))
        ++p;
    *ppCursor = p;
}

int CMN_EatKeyword(char **ppCursor)
{
    CMN_ASSERT(ppCursor != nullptr);
    CMN_ASSERT(*ppCursor != nullptr);
    char *p = *ppCursor;
    while (*p != '\0' && *p != ']')
        ++p;
    if (*p == '\0') {
        *ppCursor = p;
        return 0;
    }
    *ppCursor = p + 1;
    CMN_EatWhitespace(ppCursor);
    return 1;
}

void CMN_EatNonWhitespace(char **ppCursor)
{
    CMN_ASSERT(ppCursor != nullptr);
    CMN_ASSERT(*ppCursor != nullptr);
    char *p = *ppCursor;
    while (*p != '\0' && !CMN_IsWhitespace(*p))
        ++p;
    *ppCursor = p;
}

void CMN_TerminateEnd(char *szText)
{
    CMN_ASSERT(szText != nullptr);
    /* The first character is never touched: a text of whitespace only keeps
     * its first character. */
    for (size_t i = strlen(szText); i > 1 && CMN_IsWhitespace(szText[i - 1]); --i)
        szText[i - 1] = '\0';
}

/* ---- argument splitter ------------------------------------------------- */

int CMN_ArgParsePlus(const char *szLine, int iMaxArgs, char cSeparator, CMN_ARGS *pArgs)
{
    CMN_ASSERT(szLine != nullptr);
    CMN_ASSERT(pArgs != nullptr);
    pArgs->iMaxArgs = iMaxArgs;
    pArgs->iStored = 0;
    if (iMaxArgs > 0 &&
        !CMN_malloc(&pArgs->ppArgs, static_cast<size_t>(iMaxArgs) * sizeof(char *))) {
        s_BugAlloc(__LINE__);
        return 0;
    }
    int iCount = 0;
    for (const char *p = s_SkipWhitespace(szLine); *p != '\0'; p = s_SkipWhitespace(p)) {
        const char *pEnd = s_TokenEnd(p, cSeparator);
        if (pArgs->iStored < iMaxArgs && !s_StoreToken(pArgs, p, pEnd)) {
            /* The words copied so far and the slots go back: a failed
             * split leaves nothing for the caller to release. */
            CMN_ArgFree(pArgs);
            pArgs->ppArgs = nullptr;
            pArgs->iStored = 0;
            return 0;
        }
        ++iCount;
        p = pEnd;
    }
    pArgs->iCount = iCount;
    return 1;
}

int CMN_ArgParse(const char *szLine, int iMaxArgs, CMN_ARGS *pArgs)
{
    return CMN_ArgParsePlus(szLine, iMaxArgs, '\0', pArgs);
}

void CMN_ArgFree(CMN_ARGS *pArgs)
{
    CMN_ASSERT(pArgs != nullptr);
    CMN_ASSERT(pArgs->ppArgs != nullptr);
    for (int i = 0; i < pArgs->iStored; ++i)
        CMN_free(pArgs->ppArgs[i]);
    CMN_free(pArgs->ppArgs);
}

} /* extern "C" */

/* ---- the parameter-tree parser's failed allocations ---------------------
 * The parser (amiparam/) stands on its own and reports an allocation that
 * fails through the function it is handed. This one logs what the allocation
 * routines above log for the same failure:
 * MSG_CMN_MEMORY_ALLOCATION_FAILED_REQUEST for a block,
 * MSG_CMN_MEMORY_REALLOCATION_FAILED_REQUEST for a grown array, and
 * MSG_CMN_MEMORY_ALLOCATION_FAILED_REQUEST with
 * MSG_CMN_UNABLE_ALLOCATE_MEMORY for a copy of a text. It is handed over when
 * the program or library is loaded, so the checker and the models' AMI_Init
 * alike log the parser's failures. */

namespace {

void s_ReportParserAllocation(int eWhat, size_t n)
{
    const unsigned int uSize = static_cast<unsigned int>(n);
    if (eWhat == AMI_ALLOC_GROW) {
        ERRLOG_ErrorNew(MSG_CMN_MEMORY_REALLOCATION_FAILED_REQUEST, uSize);
        return;
    }
    ERRLOG_ErrorNew(MSG_CMN_MEMORY_ALLOCATION_FAILED_REQUEST, uSize);
    if (eWhat == AMI_ALLOC_COPY)
        s_BugAlloc(__LINE__);
}

struct ParserReportAtLoad {
    ParserReportAtLoad() { SetAllocationReport(s_ReportParserAllocation); }
} s_parserReportAtLoad;

} // namespace
