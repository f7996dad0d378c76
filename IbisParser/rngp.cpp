/*
 * rngp.cpp - table lines: an x column and a typ/min/max triple.
 *
 * Which columns may be NA and which must be given is decided by the module
 * that owns the table; here every column is read as it stands.
 *
 * The lines come from an allocator of their own: blocks of many lines, on
 * Linux each a 2 MiB page-aligned mapping that the kernel may back with a
 * huge page (elsewhere a 64 KiB heap block), released lines kept for the
 * next request, and every block but one given back when the last line in
 * use goes. A line appended to a table is checked for a repeated x without
 * a walk of the table: by the table's order while its x values rise or
 * fall, else by an index of its x values (the open table of rec_hash.h).
 */
#include "rngp.h"

#include <stdint.h>
#include <string.h>
#if defined(__linux__)
#include <sys/mman.h>
#endif

#include "cmn.h"
#include "errlog.h"
#include "rec_hash.h"
#include "rec_words.h"

namespace {

const char *const s_cornerNames[3] = {"typical", "minimum", "maximum"};

/* Room of the stack copy of a table line: more than the parser's line
 * buffer, so only texts from elsewhere reach the heap copy. */
const size_t kLocalLineSize = 1280;

void s_reportCount(int nCount, const char *szName)
{
    if (nCount < 1 || nCount > 4) {
        ERRLOG_LineErrorNew(MSG_RNGP_INCORRECT_NUMBER_LINE_ITEMS_EXPECTING, nCount, szName, 4);
        return;
    }
    for (int missing = nCount; missing < 4; ++missing)
        ERRLOG_LineErrorNew(MSG_RNGP_NO_VALUE_PROVIDED, s_cornerNames[missing - 1], szName);
}

/* Table lines come from blocks of many lines: a large file holds hundreds
 * of thousands of them, and one allocation per line costs more time and
 * memory than the line itself. A released line waits for the next request.
 * When the last line in use is released, every block but one goes back to
 * the system: the one kept serves the next lines, for the checks make and
 * drop small curves model after model, and a fresh block for each would
 * cost far more than the curve (a block is mapped, and its memory zeroed
 * by the system, at its first use). */
struct LineBlock {
    LineBlock *pNext;
};

#if defined(__linux__)
/* On Linux a block is one 2 MiB page-aligned mapping that the kernel may
 * back with a huge page: the lines of a large file then cost a few page
 * faults instead of one per 4 KiB, which is most of the time of a first
 * pass over fresh memory. */
const size_t kBlockBytes = size_t(2) << 20;

void *s_mapBlock()
{
    const size_t nMap = 2 * kBlockBytes;
    void *pMap = mmap(nullptr, nMap, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pMap == MAP_FAILED) {
        ERRLOG_ErrorNew(MSG_CMN_MEMORY_ALLOCATION_FAILED_REQUEST,
                        static_cast<unsigned int>(kBlockBytes));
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

/* No line in use: the newest block is kept, all of it to be handed out
 * again, and the others go back to the system. */
void s_releaseBlocks()
{
    LineBlock *pKept = s_pool.pBlocks;
    if (pKept == nullptr)
        return;
    while (pKept->pNext) {
        LineBlock *pNext = pKept->pNext->pNext;
        s_unmapBlock(pKept->pNext);
        pKept->pNext = pNext;
    }
    s_pool = LinePool();
    s_pool.pBlocks = pKept;
    s_pool.nFresh = kLinesPerBlock;
}

/* A zeroed line, or null when no block can be had. Lines are zeroed as they
 * are handed out: a kept block holds the lines of its earlier use. */
RNGP *s_takeLine()
{
    RNGP *pLine = s_pool.pReleased;
    if (pLine) {
        s_pool.pReleased = pLine->pNext;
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
    *pLine = RNGP{};
    ++s_pool.nInUse;
    return pLine;
}

/* The x values of the table being filled, counted per value, so that the
 * repeated-x check of an appended line does not walk the table: a table of
 * many thousand lines would otherwise cost a walk of all earlier lines per
 * line. The open table of the keyed hash (rec_hash.h), so that no file can
 * choose values whose home slots sit together; x values are matched by
 * exact equality (0.0 and -0.0 are one value; a NaN matches nothing), as
 * the walk compares them. */
struct XSlot {
    double dX;
    int nLines; /* 0: the slot is free */
    uint32_t uHash;
};

struct XSlots {
    typedef XSlot Slot;
    typedef double Key;
    static bool Free(const XSlot &slot) { return slot.nLines == 0; }
    static bool Holds(const XSlot &slot, double dX, uint32_t) { return slot.dX == dX; }
    static uint64_t Hash(const REC_HASHKEY &key, double dX)
    {
        if (dX == 0.0)
            dX = 0.0; /* -0.0 equals 0.0 */
        uint64_t u = 0;
        memcpy(&u, &dX, sizeof u);
        return REC_HashWord(key, u);
    }
};

/* A refused room is reported (MSG_CMN_MEMORY_ALLOCATION_FAILED_REQUEST)
 * and the table is walked. */
typedef REC_OpenTable<XSlots> XIndex;

/* Counts x in; false when the index cannot hold it. uHash is x's hash
 * (XIndex::Hash). */
bool s_addX(XIndex &index, double dX, uint32_t uHash)
{
    if (dX != dX)
        return true; /* a NaN is never repeated */
    XSlot *pSlot = index.Add(dX, uHash);
    if (pSlot == nullptr)
        return false;
    pSlot->dX = dX;
    ++pSlot->nLines;
    return true;
}

bool s_addX(XIndex &index, double dX)
{
    return s_addX(index, dX, index.Hash(dX));
}

int s_countX(const XIndex &index, double dX, uint32_t uHash)
{
    if (dX != dX)
        return 0;
    const XSlot *pSlot = index.Find(dX, uHash);
    return pSlot != nullptr ? pSlot->nLines : 0;
}

/* The table the last line was appended to: where its first line is kept,
 * its first and last line, its length, and what tells a repeated x: while
 * its x values rise (or fall) strictly from line to line (bSorted), a new
 * x beyond the last one is beyond every earlier one, and nothing else is
 * needed; a table that leaves that order (or that never had it) gets the
 * index of its x values (when bIndexed). A table is always filled by
 * appends alone, so the next append to the same table finds its end here;
 * any other use of the lines (a release) forgets it, and the table is then
 * walked once. */
struct LinkState {
    RNGP **ppList = nullptr;
    RNGP *pFirst = nullptr;
    RNGP *pLast = nullptr;
    int nCount = 0;
    bool bSorted = false;
    int eRise = 0; /* +1 rising, -1 falling, 0: one line so far */
    double dLastX = 0.0;
    bool bIndexed = false;
    XIndex index{REC_REPORT_WHEN_FULL};
};

LinkState s_link;

void s_forgetLink()
{
    s_link.ppList = nullptr;
    s_link.pFirst = s_link.pLast = nullptr;
}

/* With the last line released, the index goes back to the heap too. */
void s_releaseLinkIndex()
{
    s_link.index.Release();
    s_link.bIndexed = false;
}

/* A table of the one line of x, in order so far. */
void s_startSorted(double dX)
{
    s_link.bSorted = true;
    s_link.eRise = 0;
    s_link.dLastX = dX;
}

/* true (and x taken as the last) when x goes on the table's strict order;
 * a repeated x, an x that turns back, and a NaN do not. */
bool s_goesOnSorted(double dX)
{
    const int eStep = dX > s_link.dLastX ? 1 : dX < s_link.dLastX ? -1 : 0;
    if (eStep == 0 || (s_link.eRise != 0 && eStep != s_link.eRise))
        return false;
    s_link.eRise = eStep;
    s_link.dLastX = dX;
    return true;
}

/* The index of the x values of the table from pFirst on. */
void s_indexLines(const RNGP *pFirst)
{
    s_link.bSorted = false;
    s_link.index.Clear();
    s_link.bIndexed = true;
    for (const RNGP *p = pFirst; p && s_link.bIndexed; p = p->pNext)
        s_link.bIndexed = s_addX(s_link.index, p->dX);
}

bool s_linkKnown(RNGP **ppList)
{
    return s_link.ppList == ppList && s_link.pFirst == *ppList && s_link.pLast != nullptr &&
           s_link.pLast->pNext == nullptr;
}

/* Takes the table whose first line *ppList holds as the one being filled:
 * its end, its length and its order from one walk, and the index of its x
 * values when it is not in order. */
void s_learnLink(RNGP **ppList)
{
    s_forgetLink();
    int nCount = 1;
    RNGP *pLast = *ppList;
    s_startSorted(pLast->dX);
    bool bSorted = true;
    for (; pLast->pNext; pLast = pLast->pNext, ++nCount)
        bSorted = bSorted && s_goesOnSorted(pLast->pNext->dX);
    if (!bSorted)
        s_indexLines(*ppList);
    s_link.ppList = ppList;
    s_link.pFirst = *ppList;
    s_link.pLast = pLast;
    s_link.nCount = nCount;
}

} // namespace

int RNGP_New(RNGP **ppLine)
{
    CMN_ASSERT(ppLine != nullptr);
    RNGP *pLine = s_takeLine();
    if (!pLine) {
        ERRLOG_BugNew(MSG_RNGP_UNABLE_ALLOCATE_MEMORY, REC_HERE);
        return 0;
    }
    *ppLine = pLine;
    return 1;
}

int RNGP_ParseLine(const char *szText, const char *szName, const char *szXLabel, RNGP **ppLine)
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
        ERRLOG_LineBugNew(MSG_RNGP_UNABLE_PARSE_ARGUMENTS, szName);
        return 0;
    }
    char *apWords[4];
    s_reportCount(REC_SplitRow(szCopy, apWords, 4, REC_WORDS_ARGS), szName);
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
        s_forgetLink();
        s_startSorted(pLine->dX);
        s_link.ppList = ppList;
        s_link.pFirst = s_link.pLast = pLine;
        s_link.nCount = 1;
        return;
    }
    if (!s_linkKnown(ppList))
        s_learnLink(ppList);
    if (s_link.bSorted && !s_goesOnSorted(pLine->dX))
        s_indexLines(*ppList);
    /* In order, x repeats no earlier line; else it is hashed once, to count
     * it and to add it. */
    const bool bIndexed = !s_link.bSorted && s_link.bIndexed;
    const uint32_t uHash = bIndexed ? s_link.index.Hash(pLine->dX) : 0;
    if (bRepeatCheck && !s_link.bSorted) {
        /* A repeated x is reported once, against the first line of it:
         * k lines of one x give k-1 reports, not one per pair of lines. */
        bool bRepeated = false;
        if (bIndexed) {
            bRepeated = s_countX(s_link.index, pLine->dX, uHash) > 0;
        } else {
            for (const RNGP *p = *ppList; p && !bRepeated; p = p->pNext)
                bRepeated = p->dX == pLine->dX;
        }
        if (bRepeated)
            ERRLOG_LineWarnNew(MSG_RNGP_VALUE_REPEATED_FIRST_COLUMN, pLine->dX);
    }
    if (bIndexed)
        s_link.bIndexed = s_addX(s_link.index, pLine->dX, uHash);
    RNGP *pLast = s_link.pLast;
    pLast->pNext = pLine;
    pLine->pPrev = pLast;
    s_link.pLast = pLine;
    *pnCount = ++s_link.nCount;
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
    s_forgetLink();
    pLine->pNext = s_pool.pReleased;
    s_pool.pReleased = pLine;
    if (--s_pool.nInUse == 0) {
        s_releaseBlocks();
        s_releaseLinkIndex();
    }
}

void RNGP_FreeList(RNGP *pFirst)
{
    if (!pFirst)
        return;
    s_forgetLink();
    /* The whole list joins the released lines at once. */
    long nLines = 1;
    RNGP *pLast = pFirst;
    for (; pLast->pNext; pLast = pLast->pNext)
        ++nLines;
    CMN_ASSERT(s_pool.nInUse >= nLines);
    pLast->pNext = s_pool.pReleased;
    s_pool.pReleased = pFirst;
    s_pool.nInUse -= nLines;
    if (s_pool.nInUse == 0) {
        s_releaseBlocks();
        s_releaseLinkIndex();
    }
}
