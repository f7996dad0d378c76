/*
 * rngp.cpp - table lines: an x column and a typ/min/max triple.
 *
 * Which columns may be NA and which must be given is decided by the module
 * that owns the table; here every column is read as it stands.
 */
#include "rngp.h"

#include <string.h>

#include "cmn.h"
#include "errlog.h"
#include "record.h"

namespace {

const char *const s_cornerNames[3] = {"typical", "minimum", "maximum"};

/* Room of the stack copy of a table line: more than the parser's line
 * buffer, so only texts from elsewhere reach the heap copy. */
const size_t kLocalLineSize = 1280;

void s_reportCount(int nCount, const char *szName)
{
    if (nCount < 1 || nCount > 4) {
        ERRLOG_LineErrorNew(1402, nCount, szName, 4);
        return;
    }
    for (int missing = nCount; missing < 4; ++missing)
        ERRLOG_LineErrorNew(1401, s_cornerNames[missing - 1], szName);
}

/* Table lines come from blocks of many lines: a large file holds hundreds
 * of thousands of them, and one allocation per line costs more time and
 * memory than the line itself. A released line waits for the next request;
 * when the last line in use is released, the blocks go back to the heap, so
 * nothing outlives the record tree of a file. */
const int kLinesPerBlock = 1024;

struct LineBlock {
    LineBlock *pNext;
    RNGP aLines[kLinesPerBlock];
};

struct LinePool {
    LineBlock *pBlocks = nullptr; /* newest first */
    int nFresh = 0;               /* lines of the newest block never handed out */
    RNGP *pReleased = nullptr;    /* released lines, linked through pNext */
    long nInUse = 0;
};

LinePool s_pool;

void s_releaseBlocks()
{
    while (s_pool.pBlocks) {
        LineBlock *pNext = s_pool.pBlocks->pNext;
        CMN_free(s_pool.pBlocks);
        s_pool.pBlocks = pNext;
    }
    s_pool = LinePool();
}

/* A zeroed line, or null when no block can be had. */
RNGP *s_takeLine()
{
    RNGP *pLine = s_pool.pReleased;
    if (pLine) {
        s_pool.pReleased = pLine->pNext;
        *pLine = RNGP{};
    } else {
        if (s_pool.nFresh == 0) {
            LineBlock *pBlock = nullptr;
            if (!CMN_malloc(&pBlock, sizeof *pBlock))
                return nullptr;
            pBlock->pNext = s_pool.pBlocks;
            s_pool.pBlocks = pBlock;
            s_pool.nFresh = kLinesPerBlock;
        }
        pLine = &s_pool.pBlocks->aLines[kLinesPerBlock - s_pool.nFresh--];
    }
    ++s_pool.nInUse;
    return pLine;
}

} // namespace

int RNGP_New(RNGP **ppLine)
{
    CMN_ASSERT(ppLine != nullptr);
    RNGP *pLine = s_takeLine();
    if (!pLine) {
        ERRLOG_BugNew(1404, CMN_SourceName(__FILE__), __LINE__);
        return 0;
    }
    *ppLine = pLine;
    return 1;
}

int RNGP_ParseLine(const char *szText, const char *szName, const char *szXLabel,
                   RNGP **ppLine)
{
    CMN_ASSERT(ppLine != nullptr && szText != nullptr);
    /* The words are cut in a copy of the line: on the stack for every line
     * the parser hands over, on the heap only for a longer text. */
    char szLocal[kLocalLineSize];
    char *szCopy = szLocal;
    const size_t nLength = strlen(szText);
    if (nLength < sizeof szLocal)
        memcpy(szLocal, szText, nLength + 1);
    else if ((szCopy = CMN_StrMake(szText)) == nullptr) {
        ERRLOG_LineBugNew(1400, szName);
        return 0;
    }
    char *apWords[4];
    s_reportCount(REC_SplitArgs(szCopy, apWords, 4), szName);
    RNGP *pLine = nullptr;
    if (RNGP_New(&pLine)) {
        const char *labels[4] = {szXLabel, "Typical", "Minimum", "Maximum"};
        double *values[4] = {&pLine->dX, &pLine->dTyp, &pLine->dMin, &pLine->dMax};
        int *flags[4] = {&pLine->eXFlag, &pLine->eTypFlag, &pLine->eMinFlag, &pLine->eMaxFlag};
        for (int i = 0; i < 4; ++i)
            CMN_GetColValue(apWords[i], szName, labels[i], values[i], flags[i]);
        *ppLine = pLine;
    }
    if (szCopy != szLocal)
        CMN_free(szCopy);
    return pLine != nullptr;
}

void RNGP_LinkLine(RNGP **ppList, RNGP *pLine, int *pnCount, int bRepeatCheck)
{
    CMN_ASSERT(ppList != nullptr && pLine != nullptr && pnCount != nullptr);
    if (!*ppList) {
        pLine->pPrev = nullptr;
        *ppList = pLine;
        *pnCount = 1;
        return;
    }
    int nCount = 1;
    RNGP *pLast = *ppList;
    for (;;) {
        if (bRepeatCheck && pLast->dX == pLine->dX)
            ERRLOG_LineWarnNew(1403, pLine->dX);
        if (!pLast->pNext)
            break;
        pLast = pLast->pNext;
        ++nCount;
    }
    pLast->pNext = pLine;
    pLine->pPrev = pLast;
    *pnCount = nCount + 1;
}

int RNGP_Prev(RNGP *pLine, RNGP **ppPrev)
{
    CMN_ASSERT(pLine != nullptr && ppPrev != nullptr);
    if (!pLine->pPrev)
        return 0;
    *ppPrev = pLine->pPrev;
    return 1;
}

void RNGP_Free(RNGP *pLine)
{
    CMN_ASSERT(pLine != nullptr && s_pool.nInUse > 0);
    pLine->pNext = s_pool.pReleased;
    s_pool.pReleased = pLine;
    if (--s_pool.nInUse == 0)
        s_releaseBlocks();
}

void RNGP_FreeList(RNGP *pFirst)
{
    while (pFirst) {
        RNGP *pNext = pFirst->pNext;
        RNGP_Free(pFirst);
        pFirst = pNext;
    }
}
