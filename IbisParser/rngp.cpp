/*
 * rngp.cpp - table lines: an x column and a typ/min/max triple.
 *
 * Which columns may be NA and which must be given is decided by the module
 * that owns the table; here every column is read as it stands.
 */
#include "rngp.h"

#include <stdint.h>
#include <string.h>
#if defined(__linux__)
#include <sys/mman.h>
#endif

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
 * when the last line in use is released, the blocks go back to the system,
 * so nothing outlives the record tree of a file. */
struct LineBlock {
    LineBlock *pNext;
};

#if defined(__linux__)
/* On Linux a block is one 2 MiB page-aligned mapping that the kernel may
 * back with a huge page: the lines of a large file then cost a few page
 * faults instead of one per 4 KiB, which is most of the time of a first
 * pass over fresh memory. The mapping starts zero-filled. */
const size_t kBlockBytes = size_t(2) << 20;

void *s_mapBlock()
{
    const size_t nMap = 2 * kBlockBytes;
    void *pMap = mmap(nullptr, nMap, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pMap == MAP_FAILED) {
        ERRLOG_ErrorNew(1906, static_cast<unsigned int>(kBlockBytes));
        return nullptr;
    }
    /* Keep the aligned block of the double-size mapping, return the rest. */
    const uintptr_t uMap = reinterpret_cast<uintptr_t>(pMap);
    const uintptr_t uBlock = (uMap + kBlockBytes - 1) & ~uintptr_t(kBlockBytes - 1);
    if (uBlock > uMap)
        munmap(pMap, uBlock - uMap);
    const uintptr_t uMapEnd = uMap + nMap;
    if (uMapEnd > uBlock + kBlockBytes)
        munmap(reinterpret_cast<void *>(uBlock + kBlockBytes), uMapEnd - (uBlock + kBlockBytes));
#ifdef MADV_HUGEPAGE
    madvise(reinterpret_cast<void *>(uBlock), kBlockBytes, MADV_HUGEPAGE); /* a hint only */
#endif
    return reinterpret_cast<void *>(uBlock);
}

void s_unmapBlock(void *pBlock)
{
    munmap(pBlock, kBlockBytes);
}
#else
const size_t kBlockBytes = size_t(64) << 10;

void *s_mapBlock()
{
    void *pBlock = nullptr;
    return CMN_malloc(&pBlock, kBlockBytes) ? pBlock : nullptr;
}

void s_unmapBlock(void *pBlock)
{
    CMN_free(pBlock);
}
#endif

/* The first line's room of a block holds the block's link. */
const int kLinesPerBlock = static_cast<int>(kBlockBytes / sizeof(RNGP)) - 1;

RNGP *s_blockLines(LineBlock *pBlock)
{
    return reinterpret_cast<RNGP *>(pBlock) + 1;
}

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
        s_unmapBlock(s_pool.pBlocks);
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
            LineBlock *pBlock = static_cast<LineBlock *>(s_mapBlock());
            if (!pBlock)
                return nullptr;
            pBlock->pNext = s_pool.pBlocks;
            s_pool.pBlocks = pBlock;
            s_pool.nFresh = kLinesPerBlock;
        }
        pLine = &s_blockLines(s_pool.pBlocks)[kLinesPerBlock - s_pool.nFresh--];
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
    if (!pFirst)
        return;
    /* The whole list joins the released lines at once. */
    long nLines = 1;
    RNGP *pLast = pFirst;
    for (; pLast->pNext; pLast = pLast->pNext)
        ++nLines;
    CMN_ASSERT(s_pool.nInUse >= nLines);
    pLast->pNext = s_pool.pReleased;
    s_pool.pReleased = pFirst;
    s_pool.nInUse -= nLines;
    if (s_pool.nInUse == 0)
        s_releaseBlocks();
}
