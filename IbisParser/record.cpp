/*
 * record.cpp - the reading patterns shared by the record modules: the
 * readers of words and keyword lines (rec_words.h), the look-ups and
 * readers of sub-parameters (rec_subparam.h) and the glue messages of the
 * record driver (record.h). Each routine raises only the codes its caller
 * hands it, so the printed texts stay those of the calling module.
 */
#include <string.h>

#include "ibis_modules.h"
#include "rec_subparam.h"
#include "rec_table.h"
#include "rec_words.h"
#include "record.h"

namespace {

/* Copies at most nSize-1 characters of szSrc and terminates szDest. */
void s_copyCut(char *szDest, const char *szSrc, int nSize)
{
    // Must come first: with nSize 0 the cast of nSize - 1 below would turn -1 into a huge size_t,
    // nothing would be cut and the copy would overrun szDest. The buffer is then left untouched,
    // not even terminated.
    if (nSize <= 0)
        return;
    size_t n = strlen(szSrc);
    // With nSize 21, a 25-character source is cut to 20 characters and the terminator lands at
    // index 20.
    if (n > static_cast<size_t>(nSize - 1))
        n = static_cast<size_t>(nSize - 1);
    memcpy(szDest, szSrc, n);
    szDest[n] = '\0';
}

const char *s_arg(const CMN_ARGS &args, int i)
{
    // iCount may exceed iStored, since words beyond the slots are counted but not kept; reading by
    // iStored and falling back to "" lets callers pass the result to strcmp or a message without a
    // null test.
    return (i < args.iStored && args.ppArgs[i] != nullptr) ? args.ppArgs[i] : "";
}

} // namespace

const REC_NAMECODE *REC_FindIgnoringCase(const REC_NAMECODE *pRows, int nRows, const char *szName)
{
    for (int i = 0; i < nRows; i++)
        if (REC_InVersion(pRows[i]) && CMN_StrSameIC(pRows[i].szName, szName))
            return &pRows[i];
    return nullptr;
}

int REC_MatchValue(const REC_NAMECODE *pRows, int nRows, const char *szWhat, const char *szValue,
                   int eTryCode, int eInvalidCode)
{
    // Each row is tried exactly and then ignoring case before the next row is read, so a row that
    // differs only in case ends the search even if a later row would match exactly. 0 is also the
    // failure result, so a row whose eCode is 0 can't be told from a miss.
    for (int i = 0; i < nRows; i++) {
        if (!REC_InVersion(pRows[i]))
            continue;
        if (strcmp(pRows[i].szName, szValue) == 0)
            return pRows[i].eCode;
        if (CMN_StrSameIC(pRows[i].szName, szValue)) {
            ERRLOG_LineErrorNew(eTryCode, szWhat, szValue, pRows[i].szName);
            return 0;
        }
    }
    if (eInvalidCode != 0)
        ERRLOG_LineErrorNew(eInvalidCode, szWhat, szValue);
    return 0;
}

int REC_SplitLine(const char *szLine, int iSlots, const char *szWhat, int eFailCode,
                  const char *szFile, int iLine, CMN_ARGS *pArgs, char cSeparator,
                  ERRLOG_LEVEL eFailKind)
{
    memset(pArgs, 0, sizeof *pArgs);
    if (CMN_ArgParsePlus(szLine, iSlots, cSeparator, pArgs))
        return 1;
    if (eFailCode == 0)
        ;
    else if (eFailKind == ERRLOG_ERROR)
        ERRLOG_ErrorNew(eFailCode);
    else if (eFailKind == ERRLOG_BUG)
        ERRLOG_BugNew(eFailCode, szWhat, szFile, iLine);
    else
        ERRLOG_LineBugNew(eFailCode, szWhat, szFile, iLine);
    // Callers return at once on 0 without calling CMN_ArgFree, so they must find nothing in pArgs
    // to release.
    memset(pArgs, 0, sizeof *pArgs);
    return 0;
}

void REC_FirstToken(const char *szLine, char *szName, size_t nSize, char cSeparator,
                    REC_WORDS eWords)
{
    /* The word is found where the splitter would find it, but copied
     * straight from the line: a line is read without a heap copy of its
     * words. */
    if (nSize == 0)
        return;
    const char *pStart = szLine;
    while (REC_SkipsBefore(eWords, *pStart))
        ++pStart;
    const char *pEnd = pStart;
    // A separator at the start is the whole word: "=5" gives "=", while "abc=5" stops before the
    // separator and gives "abc".
    if (cSeparator != '\0' && *pEnd == cSeparator) {
        ++pEnd;
    } else {
        while (!REC_EndsWord(eWords, *pEnd) && (cSeparator == '\0' || *pEnd != cSeparator))
            ++pEnd;
    }
    size_t n = static_cast<size_t>(pEnd - pStart);
    // nSize is at least 1 here, so the subtraction cannot wrap; a 64-byte buffer keeps 63
    // characters.
    if (n > nSize - 1)
        n = nSize - 1;
    memcpy(szName, pStart, n);
    szName[n] = '\0';
}

int REC_ReadNameValue(const char *szLine, const char *szName, const REC_SUBCODES *pCodes,
                      const char *szFile, int iLine, double *pdValue)
{
    CMN_ARGS args;
    // The three slots hold the name, "=" and the value; because the splitter makes "=" a word of
    // its own, "abc=5" and "abc = 5" both count three.
    if (!REC_SplitLine(szLine, 3, szName, pCodes->eParseBug, szFile, iLine, &args))
        return 0;
    int bStored = 0;
    if (args.iCount < 3) {
        ERRLOG_LineErrorNew(pCodes->eInvalidLine, szName);
    } else {
        // Extra words are reported but don't stop the reading: "abc = 5 x" gives the count 4 and
        // still stores 5.
        if (args.iCount > 3)
            ERRLOG_LineErrorNew(pCodes->eItemCount, args.iCount, szName, 3);
        // Three words alone don't prove the form: "abc 5 x" also counts three, and is caught here
        // because its second word is not "=".
        if (strcmp(s_arg(args, 1), "=") != 0) {
            ERRLOG_LineErrorNew(pCodes->eInvalidLine, szName);
        } else if (CMN_Get_Value(s_arg(args, 2), pdValue) == 0) {
            ERRLOG_LineErrorNew(pCodes->eInvalidValue, szName, s_arg(args, 2));
        } else {
            bStored = 1;
        }
    }
    CMN_ArgFree(&args);
    return bStored;
}

int REC_ReadNameWordArgs(const char *szLine, const char *szName, const REC_SUBCODES *pCodes,
                         const char *szFile, int iLine, CMN_ARGS *pArgs, ERRLOG_LEVEL eBugKind)
{
    // The line form is a name and one word with no "=" between them. On 1 the caller owns pArgs
    // and must release it with CMN_ArgFree; on 0 it is empty.
    if (!REC_SplitLine(szLine, 2, szName, pCodes->eParseBug, szFile, iLine, pArgs, '=', eBugKind))
        return 0;
    if (pArgs->iCount == 2)
        return 1;
    if (pArgs->iCount < 2) {
        ERRLOG_LineErrorNew(
            pCodes->eMissingSetting != 0 ? pCodes->eMissingSetting : pCodes->eInvalidLine, szName);
    } else if (strcmp(s_arg(*pArgs, 1), "=") == 0) {
        // "abc = x" splits into three words, and the "=" in second place makes it a malformed line
        // rather than a wrong count; "abc x y" gets the count message with 3 against 2.
        ERRLOG_LineErrorNew(pCodes->eInvalidLine, szName);
    } else {
        ERRLOG_LineErrorNew(pCodes->eItemCount, pArgs->iCount, szName, 2);
    }
    CMN_ArgFree(pArgs);
    memset(pArgs, 0, sizeof *pArgs);
    return 0;
}

int REC_ReadNameWord(const char *szLine, const char *szName, const REC_SUBCODES *pCodes,
                     const char *szFile, int iLine, char *szWord, int nSize, size_t *pnLength)
{
    CMN_ARGS args;
    // Set before the split so that a failed reading leaves an empty word, not the buffer's old
    // content.
    if (nSize > 0)
        szWord[0] = '\0';
    if (!REC_ReadNameWordArgs(szLine, szName, pCodes, szFile, iLine, &args))
        return 0;
    s_copyCut(szWord, s_arg(args, 1), nSize);
    // The length is that of the uncut word, so a caller can detect a cut by comparing it with
    // nSize. It is written only on success.
    if (pnLength != nullptr)
        *pnLength = strlen(s_arg(args, 1));
    CMN_ArgFree(&args);
    return 1;
}

char *REC_NextToken(char **ppCursor, REC_WORDS eWords)
{
    char *p = *ppCursor;
    while (REC_SkipsBefore(eWords, *p))
        ++p;
    // The cursor stays on the terminator, so further calls keep returning null.
    if (*p == '\0') {
        *ppCursor = p;
        return nullptr;
    }
    char *szToken = p;
    while (!REC_EndsWord(eWords, *p))
        ++p;
    // The cursor steps over a delimiter only; stepping over the terminator would send the next
    // call past the end of the line.
    if (*p != '\0')
        *p++ = '\0';
    *ppCursor = p;
    return szToken;
}

int REC_ExpectNoItems(const char *szRest, const char *szName, int eItemCount, int eParseBug,
                      ERRLOG_LEVEL eBugKind, const char *szFile, int iLine)
{
    CMN_ARGS args;
    // No slots are needed because only the count matters, and the '\0' separator keeps "a=b" one
    // item.
    if (!REC_SplitLine(szRest, 0, szName, eParseBug, szFile, iLine, &args, '\0', eBugKind))
        return -1;
    const int n = args.iCount;
    if (args.ppArgs != nullptr)
        CMN_ArgFree(&args);
    // The keyword itself counts as an item: two words after it are reported as 3 where 1 is
    // expected.
    if (n > 0)
        ERRLOG_LineErrorNew(eItemCount, n + 1, szName, 1);
    return n;
}

int REC_ReadBlockName(char *szLine, char *szName, int nMax, const REC_NAMECODES *pCodes,
                      const char *szFile, int iLine, int (*bTaken)(const char *szName))
{
    char *szCursor = szLine;
    szName[0] = '\0';
    if (!CMN_EatKeyword(&szCursor)) {
        if (pCodes->eNoBracketBug != 0)
            ERRLOG_LineBugNew(pCodes->eNoBracketBug, pCodes->szTag, szFile, iLine);
        if (!pCodes->bReadOnWithoutBracket)
            return 0;
    }
    CMN_ARGS args;
    // Without a separator, a name such as "a=b" stays one word.
    if (!REC_SplitLine(szCursor, 1, pCodes->szWhat, pCodes->eSaveFailed, szFile, iLine, &args, '\0',
                       ERRLOG_ERROR))
        return 0;
    int bNamed = 0;
    const char *szCounted = pCodes->szCounted != nullptr ? pCodes->szCounted : pCodes->szWhat;
    if (args.iCount == 0) {
        if (pCodes->eMissing != 0)
            ERRLOG_LineErrorNew(pCodes->eMissing);
        else
            ERRLOG_LineErrorNew(pCodes->eItemCount, 0, szCounted, 1);
    } else {
        if (args.iCount > 1)
            ERRLOG_LineErrorNew(pCodes->eItemCount, args.iCount, szCounted, 1);
        const char *szToken = s_arg(args, 0);
        // A name of exactly nMax characters is accepted. szName must have room for nMax + 1 bytes,
        // as the copy below adds the terminator.
        const bool bTooLong = strlen(szToken) > static_cast<size_t>(nMax);
        if (bTooLong)
            ERRLOG_LineErrorNew(pCodes->eTooLong, nMax);
        s_copyCut(szName, szToken, nMax + 1);
        if (!bTooLong || pCodes->bCheckCutName) {
            // A zero result from CMN_ReservedWord is what counts as reserved here. Both checks use
            // the stored name, so with bCheckCutName they judge the cut form.
            if (!CMN_ReservedWord(szName))
                ERRLOG_LineErrorNew(pCodes->eReserved, szName);
            if (bTaken != nullptr && bTaken(szName))
                ERRLOG_LineErrorNew(pCodes->eDuplicate, szName);
        }
        // The errors above don't reject the name; 0 is left for a line that yields none.
        bNamed = 1;
    }
    CMN_ArgFree(&args);
    return bNamed;
}

int REC_MakeBlock(char *szLine, void *ppSlot, size_t nSize, const REC_BLOCKCODES &codes,
                  const char *szFile, int iLine)
{
    if (!CMN_malloc(ppSlot, nSize)) {
        ERRLOG_BugNew(codes.eNoMemory, szFile, iLine);
        return 0;
    }
    char *pRest = szLine;
    // From here on faults are only reported: a missing ']' or extra items leave the new record in
    // its slot, and the result is still 1.
    if (!CMN_EatKeyword(&pRest))
        ERRLOG_LineBugNew(codes.eNoKeyword, szFile, iLine);
    REC_ExpectNoItems(pRest, codes.szName, codes.eItemCount, codes.eParseBug, ERRLOG_BUG, szFile,
                      iLine);
    return 1;
}

void REC_StoreName(char *szDest, const char *szValue, int nMax, const char *szName, int eTooLong,
                   int eReserved)
{
    // A name that is too long skips the reserved-word check, yet is stored cut; szDest therefore
    // needs nMax + 1 bytes in either case.
    if (strlen(szValue) > static_cast<size_t>(nMax))
        ERRLOG_LineErrorNew(eTooLong, szName, nMax);
    else if (!CMN_ReservedWord(szValue))
        ERRLOG_LineErrorNew(eReserved, szName, szValue);
    s_copyCut(szDest, szValue, nMax + 1);
}

int REC_RequireOpen(const void *pCurrent, int eLineKind, int eKeywordCode, int eDataCode)
{
    if (pCurrent != nullptr)
        return 1;
    ERRLOG_LineErrorNew(eLineKind == LINE_KEYWORD ? eKeywordCode : eDataCode);
    return 0;
}

void REC_RaiseMessage(int eCode, const char *szFile, int iLine)
{
    if (eCode == 0)
        return;
    const int i = BSearchErrorLogTable(eCode);
    // A code the table does not hold (negative index) is raised as a line bug, and the index is
    // tested before the table is read.
    switch (i >= 0 ? errorLogTable[i].kind : ERRLOG_LINE_BUG) {
    case ERRLOG_BUG:
        ERRLOG_BugNew(eCode, szFile, iLine);
        break;
    case ERRLOG_ERROR:
        ERRLOG_ErrorNew(eCode, szFile, iLine);
        break;
    case ERRLOG_LINE_ERROR:
        ERRLOG_LineErrorNew(eCode, szFile, iLine);
        break;
    default:
        ERRLOG_LineBugNew(eCode, szFile, iLine);
        break;
    }
}
