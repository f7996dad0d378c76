/*
 * rec_list.h - the record lists of the checker's record modules, linked
 * through their pNext member: newest first (REC_Prepend), file order with
 * a remembered tail (REC_Append, REC_TAIL, REC_TAILS: no walk per appended
 * row), look-up (REC_FindIf) and release (REC_FreeList); and chains of
 * elements whose forks open branches (REC_CHAIN).
 */
#ifndef QV_REC_LIST_H
#define QV_REC_LIST_H

#include <stddef.h>

#include <vector>

/* ---- lists linked through pNext -------------------------------------------- */

/* Links pItem in front of *ppHead (newest-first lists). */
template <typename T>
void REC_Prepend(T **ppHead, T *pItem)
{
    pItem->pNext = *ppHead;
    *ppHead = pItem;
}

/* Where a module last appended: the list's head slot and first row, its
 * last row and how many rows lead up to it. One tail may serve every list
 * of a kind: appending to another list (another head slot) finds that
 * list's end by one walk, and a list that starts empty starts the tail
 * afresh, so a released list never leaves a stale tail. */
template <typename T>
struct REC_TAIL {
    T **ppHead = nullptr;
    T *pFirst = nullptr;
    T *pLast = nullptr;
    size_t nRows = 0; /* rows of the list up to pLast */

    /* The last row of the list that starts at pHead (null for an empty
     * list): no walk when the tail last appended to that list or found its
     * end; otherwise one walk, whose end the tail then keeps (for a list
     * known by its first row, whose head slot is unknown). A module that
     * asks about lists it releases forgets the tail of a released list. */
    T *Last(T *pHead)
    {
        if (pHead == nullptr)
            return nullptr;
        if (pHead != pFirst || pLast == nullptr || pLast->pNext != nullptr) {
            ppHead = nullptr;
            pFirst = pLast = pHead;
            for (nRows = 1; pLast->pNext != nullptr; ++nRows)
                pLast = pLast->pNext;
        }
        return pLast;
    }
};

/* Appends pItem at the end of the list *ppHead (file-order lists): a table
 * of n rows appended through one tail is linked in n steps. Returns the
 * number of rows the list held before, counted on the same steps. */
template <typename T>
size_t REC_Append(T **ppHead, REC_TAIL<T> *pTail, T *pItem)
{
    pItem->pNext = nullptr;
    T *pLast = *ppHead;
    size_t nRows = 0;
    if (pLast != nullptr) {
        nRows = 1;
        if (pTail->ppHead == ppHead && pTail->pLast != nullptr && pTail->pLast->pNext == nullptr) {
            pLast = pTail->pLast;
            nRows = pTail->nRows;
        }
        for (; pLast->pNext != nullptr; ++nRows)
            pLast = pLast->pNext;
        pLast->pNext = pItem;
    } else {
        *ppHead = pItem;
    }
    pTail->ppHead = ppHead;
    pTail->pFirst = *ppHead;
    pTail->pLast = pItem;
    pTail->nRows = nRows + 1;
    return nRows;
}

/* The tails of a few lists that grow in turn (the rising and the falling
 * waveforms of one model, whose tables may alternate in the file): the
 * tail of the list at ppHead, or the tail used least lately, which then
 * starts afresh for that list. Lists that alternate among at most N are
 * appended to without a walk. */
template <typename T, size_t N>
struct REC_TAILS {
    REC_TAIL<T> tails[N];
    size_t uses[N] = {};
    size_t nUses = 0;

    REC_TAIL<T> *For(T **ppHead)
    {
        size_t iOldest = 0;
        for (size_t i = 0; i < N; ++i) {
            if (tails[i].ppHead == ppHead) {
                uses[i] = ++nUses;
                return &tails[i];
            }
            if (uses[i] < uses[iOldest])
                iOldest = i;
        }
        tails[iOldest] = REC_TAIL<T>();
        uses[iOldest] = ++nUses;
        return &tails[iOldest];
    }

    /* The last row of the list at ppHead (null for an empty list): one step
     * when the list was last appended to, or its end found, through these
     * tails. */
    T *Last(T **ppHead)
    {
        if (*ppHead == nullptr)
            return nullptr;
        REC_TAIL<T> *pTail = For(ppHead);
        T *pLast = pTail->Last(*ppHead);
        pTail->ppHead = ppHead;
        return pLast;
    }
};

/* Releases every row of the list with pfnFree (which frees one row). */
template <typename T, typename F>
void REC_FreeList(T *pHead, F pfnFree)
{
    while (pHead != nullptr) {
        T *pNext = pHead->pNext;
        pfnFree(pHead);
        pHead = pNext;
    }
}

/* The first row of the list for which pred(row) holds, or null. */
template <typename T, typename P>
T *REC_FindIf(T *pHead, P pred)
{
    for (; pHead != nullptr; pHead = pHead->pNext)
        if (pred(pHead))
            return pHead;
    return nullptr;
}

/* ---- chains of elements with forks ----------------------------------------- */

/* A chain being read whose forks open branches (the R/L/C sections of a
 * package pin, the elements of a board path): the element the next one
 * follows and the forks open, the innermost last. A fork's branch hangs
 * from its pData; the element after its Endfork continues the chain that
 * holds the fork. T has pNext and a void *pData. */
template <typename T>
struct REC_CHAIN {
    T *pCurrent = nullptr;
    std::vector<T *> forks;

    /* Links pElem after the current element, or as the first of the
     * branch of the fork just opened; with no current element (a chain's
     * start, or after an element that could not be made) at the end of the
     * chain *ppHead. pElem becomes current. */
    void Link(T **ppHead, T *pElem)
    {
        if (pCurrent == nullptr) {
            while (*ppHead != nullptr)
                ppHead = &(*ppHead)->pNext;
            *ppHead = pElem;
        } else if (!forks.empty() && pCurrent == forks.back() && pCurrent->pData == nullptr) {
            pCurrent->pData = pElem;
        } else {
            pCurrent->pNext = pElem;
        }
        pCurrent = pElem;
    }

    void Clear()
    {
        pCurrent = nullptr;
        forks.clear();
    }
};

#endif /* QV_REC_LIST_H */
