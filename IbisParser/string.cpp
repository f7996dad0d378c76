/*
 * string.cpp - string lists and the string counter table (declared in
 * strlist.h).
 */
#include "strlist.h"

#include <stdarg.h>
#include <string.h>

#include "cmn.h"
#include "errlog.h"
#include "rec_index.h"
#include "rec_list.h"
#include "rec_words.h"

namespace {

/* The counter table: each key once, with its count, found by its hash, so
 * that counting the ports of a corner of many converter lines walks no
 * earlier key. Keys are borrowed from the caller. When the table cannot
 * grow, the key is left out and reported. */
REC_NameTable<int> s_Counts(REC_WALK_WHEN_FULL);

bool s_Same(const char *sz1, const char *sz2)
{
    return strcmp(sz1, sz2) == 0;
}

} // namespace

extern "C" {

STR_LIST *STR_LIST_add(STR_LIST *pList, const char *szString)
{
    STR_LIST *pNode = nullptr;
    if (!CMN_malloc(&pNode, sizeof *pNode)) {
        ERRLOG_BugNew(MSG_STRING_UNABLE_ALLOCATE_MEMORY, REC_HERE);
        return nullptr;
    }
    pNode->szString = szString;
    REC_Prepend(&pList, pNode);
    return pList;
}

STR_LIST *STR_LIST_add_list(STR_LIST *pList, ...)
{
    va_list args;
    va_start(args, pList);
    for (const char *sz = va_arg(args, const char *); sz != nullptr;
         sz = va_arg(args, const char *))
        pList = STR_LIST_add(pList, sz);
    va_end(args);
    return pList;
}

STR_LIST *STR_LIST_add_unique(STR_LIST *pList, const char *szString)
{
    if (STR_LIST_find(pList, szString))
        return pList;
    return STR_LIST_add(pList, szString);
}

int STR_LIST_find(const STR_LIST *pList, const char *szString)
{
    CMN_ASSERT(szString != nullptr);
    for (; pList != nullptr; pList = pList->pNext)
        if (s_Same(pList->szString, szString))
            return 1;
    return 0;
}

STR_LIST *STR_LIST_next(const STR_LIST *pNode)
{
    return pNode ? pNode->pNext : nullptr;
}

const char *STR_LIST_string(const STR_LIST *pNode)
{
    return pNode ? pNode->szString : nullptr;
}

void STR_LIST_free(STR_LIST *pList)
{
    REC_FreeList(pList, [](STR_LIST *pNode) { CMN_free(pNode); });
}

void STR_INT_init(void)
{
    s_Counts.Clear();
}

void STR_INT_incr(const char *szKey)
{
    CMN_ASSERT(szKey != nullptr);
    if (s_Counts.Add(szKey, 0) < 0) {
        CMN_ReportFailedAllocation();
        ERRLOG_BugNew(MSG_STRING_UNABLE_ALLOCATE_MEMORY, REC_HERE);
    }
}

int STR_INT_value(const char *szKey)
{
    CMN_ASSERT(szKey != nullptr);
    if (const REC_NameTable<int>::Entry *pEntry = s_Counts.Find(szKey))
        return pEntry->nCount;
    ERRLOG_BugNew(MSG_STRING_UNREACHABLE, REC_HERE);
    return 0;
}

} /* extern "C" */
